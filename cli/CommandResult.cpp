#include "cli/CommandResult.h"

#include "db/Schema.h"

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

// An amount to the cent, as the reconciliation shows it.
double cents(double amount)
{
    const double rounded = std::round(amount * 100.0) / 100.0;
    return rounded == 0.0 ? 0.0 : rounded;
}

QJsonObject amountsObject(const Amounts& amounts)
{
    QJsonObject object;
    for (int a = 0; a < AmountCount; ++a)
        object.insert(Schema::Payment::Amounts[size_t(a)], cents(amounts[size_t(a)]));
    return object;
}

// The month totals before, after and in the pack file, and the records by how their persons
// were found; null when there is no reconciliation.
QJsonValue reconciliationValue(const std::optional<Reconciliation>& reconciliation)
{
    if (!reconciliation)
        return QJsonValue::Null;
    const Reconciliation& r = *reconciliation;
    QJsonArray months;
    for (int m = 0; m < 12; ++m) {
        months.append(QJsonObject{
            {QStringLiteral("month"), m + 1},
            {QStringLiteral("before"), amountsObject(r.before[size_t(m)])},
            {QStringLiteral("after"), amountsObject(r.after[size_t(m)])},
            {QStringLiteral("pack"), amountsObject(r.pack[size_t(m)])},
        });
    }
    const QJsonObject found{
        {QStringLiteral("by_number"), r.count(HowFound::ByNumber)},
        {QStringLiteral("after_latin"), r.count(HowFound::AfterLatin)},
        {QStringLiteral("by_name"), r.count(HowFound::ByName)},
        {QStringLiteral("created"), r.count(HowFound::Created)},
        {QStringLiteral("skipped"), r.count(HowFound::Skipped)},
    };
    return QJsonObject{
        {QStringLiteral("months"), months},
        {QStringLiteral("persons"), found},
        {QStringLiteral("not_in_pack"), int(r.untouched.size())},
        {QStringLiteral("not_outgoing"), int(r.notOutgoing.size())},
    };
}

QJsonValue backupsValue(const std::optional<QList<CommandResult::ListedBackup>>& backups)
{
    if (!backups)
        return QJsonValue::Null;
    QJsonArray list;
    for (const CommandResult::ListedBackup& backup : *backups) {
        list.append(QJsonObject{
            {QStringLiteral("path"), backup.path},
            {QStringLiteral("made_at"), backup.madeAt.toString(Qt::ISODate)},
            {QStringLiteral("size"), backup.size},
            {QStringLiteral("contents"), QJsonArray::fromStringList(backup.contents)},
            {QStringLiteral("same_as_database"), backup.sameAsDatabase},
            {QStringLiteral("other_database"), !backup.otherDatabase.isEmpty()},
            {QStringLiteral("other_database_reason"),
             backup.otherDatabase.isEmpty() ? QJsonValue() : QJsonValue(backup.otherDatabase)},
        });
    }
    return list;
}

// The findings of a check, a list in the file's order; null without a check.
QJsonValue findingsValue(const std::optional<PackCheck>& check)
{
    if (!check)
        return QJsonValue::Null;
    static const char* const severities[] = {"error", "warning", "note"};
    QJsonArray list;
    for (const PackFinding& finding : check->findings) {
        list.append(QJsonObject{
            {QStringLiteral("severity"), QLatin1String(severities[int(finding.severity)])},
            {QStringLiteral("line"),
             finding.line > 0 ? QJsonValue(finding.line) : QJsonValue(QJsonValue::Null)},
            {QStringLiteral("insurance_number"), finding.insuranceNumber},
            {QStringLiteral("name"), finding.name},
            {QStringLiteral("text"), finding.text},
        });
    }
    return list;
}

// The counts of a check: findings by severity, records, and how the persons would be found.
QJsonValue checkValue(const std::optional<PackCheck>& check)
{
    if (!check)
        return QJsonValue::Null;
    using Severity = PackFinding::Severity;
    QJsonObject object{
        {QStringLiteral("errors"), check->count(Severity::Error)},
        {QStringLiteral("warnings"), check->count(Severity::Warning)},
        {QStringLiteral("notes"), check->count(Severity::Note)},
        {QStringLiteral("records"), check->records},
        {QStringLiteral("outgoing"), check->outgoing},
    };
    if (check->ways)
        object.insert(QStringLiteral("persons"),
                      QJsonObject{
                          {QStringLiteral("by_number"), check->ways->byNumber},
                          {QStringLiteral("after_latin"), check->ways->afterLatin},
                          {QStringLiteral("by_name"), check->ways->byName},
                          {QStringLiteral("created"), check->ways->created},
                      });
    return object;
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
    QJsonValue figures = QJsonValue::Null;
    if (counts)
        figures = QJsonObject{
            {QStringLiteral("persons"), counts->persons},
            {QStringLiteral("skipped"), counts->skipped},
            {QStringLiteral("found_by_number"), counts->foundByNumber},
            {QStringLiteral("found_after_latin"), counts->foundAfterLatin},
            {QStringLiteral("found_by_name"), counts->foundByName},
            {QStringLiteral("created"), counts->created},
            {QStringLiteral("month_lines"), counts->monthLines},
            {QStringLiteral("month_lines_without_values"), counts->monthLinesWithoutValues},
            {QStringLiteral("months_kept"), counts->monthsKept},
            {QStringLiteral("experience_lines"), counts->experienceLines},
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
        {QStringLiteral("reconciliation"), reconciliationValue(reconciliation)},
        {QStringLiteral("report"), textOrNull(report)},
        {QStringLiteral("backups"), backupsValue(backups)},
        {QStringLiteral("check"), checkValue(check)},
        {QStringLiteral("findings"), findingsValue(check)},
        {QStringLiteral("restored_from"), textOrNull(restoredFrom)},
        {QStringLiteral("message"), textOrNull(message)},
        {QStringLiteral("warnings"), QJsonArray::fromStringList(warnings)},
        // Milliseconds are enough, and keep the number short.
        {QStringLiteral("seconds"), std::round(seconds * 1000.0) / 1000.0},
    };
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}
