#include "support/DraftSession.h"

#include "db/Connection.h"
#include "support/SessionFiles.h"

#include <QDir>

#include <stdexcept>

DraftSession::DraftSession(const QStringList& lines, const QString& sql, Fixtures::Schema schema,
                           const QString& folder)
{
    QString where = folder;
    if (where.isEmpty()) {
        m_dir = std::make_unique<QTemporaryDir>();
        where = m_dir->path();
    }
    db = QDir::toNativeSeparators(QDir(where).filePath(QStringLiteral("data.db")));
    packPath = QDir::toNativeSeparators(QDir(where).filePath(QStringLiteral("pack.txt")));
    Fixtures::createDatabase(db, true, schema);
    if (!sql.isEmpty())
        Fixtures::runSql(db, sql);
    Fixtures::writePack(packPath, lines);
    dialogs.expectDatabaseFile(db);
    session.openDatabase();
    dialogs.expectPackFile(packPath);
    session.openPackFile();
    if (session.databasePath() != db || session.packPath() != packPath)
        throw std::runtime_error("the fixture could not be chosen");
}

Outcome DraftSession::merge(int keep, ExperienceMode mode, bool trial,
                            std::optional<Answer> confirmation)
{
    session.showMonthsToKeep(keep);
    if (keep == 0)
        dialogs.expectWarning(Answer::Yes);
    if (confirmation)
        dialogs.expectConfirmation(*confirmation);
    MergeSettings settings;
    settings.monthsToKeep = keep;
    settings.experienceMode = mode;
    settings.dryRun = trial;
    return session.mergePack(settings);
}

void DraftSession::rewritePack(const QStringList& lines)
{
#ifdef _WIN32
    SessionFiles::packFile(session).close();
#endif
    Fixtures::writePack(packPath, lines);
}

QStringList DraftSession::rows(const QString& sql)
{
    Statement query(SessionFiles::connection(session), sql);
    QStringList result;
    while (query.step()) {
        QStringList cells;
        for (int c = 0; c < query.columnCount(); ++c) {
            const QVariant value = query.value(c);
            cells.append(value.isNull() ? QStringLiteral("NULL") : value.toString());
        }
        result.append(cells.join(u'|'));
    }
    return result;
}

QString DraftSession::one(const QString& sql)
{
    const QStringList found = rows(sql);
    return found.isEmpty() ? QString() : found.first();
}

QStringList DraftSession::allRows(const QStringList& tables)
{
    QStringList all;
    for (const QString& table : tables)
        all += rows(QStringLiteral("select * from %1 order by id").arg(table));
    return all;
}
