#include "cli/CommandResult.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {

QJsonValue textOrNull(const QString& text)
{
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

QJsonValue idOrNull(const std::optional<qlonglong>& id)
{
    return id ? QJsonValue(*id) : QJsonValue(QJsonValue::Null);
}

} // namespace

int CommandResult::exitCode() const
{
    switch (status) {
    case Status::Done:
        return 0;
    case Status::Stopped:
        return 1;
    case Status::Failed:
        return 2;
    case Status::Usage:
        return 64;
    }
    return 2;
}

QByteArray CommandResult::toJson() const
{
    static const char* const statusNames[] = {"done", "stopped", "failed", "usage"};
    const QJsonObject figures{
        {QStringLiteral("persons"), counts.persons},
        {QStringLiteral("skipped"), counts.skipped},
        {QStringLiteral("found_by_number"), counts.foundByNumber},
        {QStringLiteral("found_after_latin"), counts.foundAfterLatin},
        {QStringLiteral("found_by_name"), counts.foundByName},
        {QStringLiteral("created"), counts.created},
        {QStringLiteral("month_lines"), counts.monthLines},
        {QStringLiteral("months_kept"), counts.monthsKept},
        {QStringLiteral("experience_lines"), counts.experienceLines},
    };
    const QJsonObject object{
        {QStringLiteral("status"), QLatin1String(statusNames[int(status)])},
        {QStringLiteral("exit_code"), exitCode()},
        {QStringLiteral("database"), textOrNull(database)},
        {QStringLiteral("backup"), textOrNull(backup)},
        {QStringLiteral("pack"), textOrNull(pack)},
        {QStringLiteral("organization_id"), idOrNull(organizationId)},
        {QStringLiteral("package_id"), idOrNull(packageId)},
        {QStringLiteral("keep_months"), keepMonths},
        {QStringLiteral("experience"),
         experienceMode == ExperienceMode::Add ? QStringLiteral("add") : QStringLiteral("replace")},
        {QStringLiteral("dry_run"), dryRun},
        {QStringLiteral("counts"), figures},
        {QStringLiteral("message"), textOrNull(message)},
        {QStringLiteral("warnings"), QJsonArray::fromStringList(warnings)},
        // Milliseconds are enough, and keep the number short.
        {QStringLiteral("seconds"), std::round(seconds * 1000.0) / 1000.0},
    };
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}
