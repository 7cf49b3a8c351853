#include "session/BackupRestore.h"

#include "core/Failure.h"
#include "core/Platform.h"
#include "db/BackupFile.h"
#include "session/Backups.h"

namespace {

// Why the file at path may not be restored into a database whose texts are in the encoding
// databaseEncoding; nothing when it may.
Problem problemOf(const QString& path, const QString& databaseEncoding)
{
    // What the path shows comes first: no file, a folder, a device.
    if (const OpenProblem seen = seenOnThePath(path); seen != OpenProblem::None)
        return {seen, {}};
    try {
        BackupFile backup(path);
        if (const Problem problem = backup.problem())
            return problem;
        // The engine keeps one encoding for a connection's databases: a copy in another one
        // could be copied in, but not read after it.
        const QString encoding = backup.encoding();
        if (encoding.compare(databaseEncoding, Qt::CaseInsensitive) != 0)
            return {OpenProblem::OtherEncoding, {encoding, databaseEncoding}};
        return {};
    } catch (const DatabaseFailure& failure) {
        return {failure.busy()               ? OpenProblem::Held
                    : failure.notADatabase() ? OpenProblem::NotADatabase
                                             : OpenProblem::Other,
                {failure.message()}};
    }
}

} // namespace

BackupRestore::BackupRestore(Dialogs& dialogs, WorkLog& workLog, Database& database,
                             QString databasePath)
    : m_dialogs(dialogs)
    , m_workLog(workLog)
    , m_database(database)
    , m_databasePath(std::move(databasePath))
{ }

QString BackupRestore::refusal(const QString& backupPath, const Problem& problem) const
{
    return QStringLiteral("База данных не восстановлена из файла %1 и не изменилась")
               .arg(backupPath)
        + u'\n' + whyNotOpened(backupPath, problem);
}

void BackupRestore::fail(const QString& text)
{
    for (const QString& line : text.split(u'\n'))
        m_workLog.addLine(line);
    throw Failure(text);
}

Outcome BackupRestore::check(const QString& backupPath)
{
    Problem problem;
    if (Platform::sameFile(backupPath, m_databasePath)) {
        problem = {OpenProblem::TheDatabaseItself, {}};
    } else {
        const QString encoding
            = m_database.connection.scalar(QStringLiteral("pragma encoding")).toString();
        problem = problemOf(backupPath, encoding);
    }
    if (!problem)
        return Outcome::Done;
    const QString text = refusal(backupPath, problem);
    m_dialogs.showNotice(text);
    for (const QString& line : text.split(u'\n'))
        m_workLog.addLine(line);
    return Outcome::stopped(text);
}

namespace {
// Organisations as a question names them: the first few, and how many more.
QString payersText(const QList<Payer>& payers)
{
    constexpr int MostNamed = 5;
    if (payers.isEmpty())
        return QStringLiteral("организаций нет");
    QStringList names;
    for (const Payer& payer : payers.mid(0, MostNamed))
        names << payer.text();
    QString text = names.join(QStringLiteral("; "));
    if (payers.size() > MostNamed)
        text += QStringLiteral(" и еще %1").arg(payers.size() - MostNamed);
    return text;
}
} // namespace

Outcome BackupRestore::confirmOtherDatabase(const QString& backupPath,
                                            const QList<Payer>& databasePayers)
{
    QList<Payer> backupPayers;
    const QString why = otherDatabaseReason(backupPath, m_databasePath, databasePayers,
                                            &backupPayers);
    if (why.isEmpty())
        return Outcome::Done;
    const QString question
        = QStringLiteral("Резервная копия %1, похоже, сделана из другой базы данных: %2.\n\n"
                         "Организации в копии: %3.\nОрганизации в базе данных %4: %5.\n\n"
                         "Все равно восстановить базу данных %4 из этой копии? Все ее данные "
                         "будут заменены данными копии.")
              .arg(backupPath, why, payersText(backupPayers), m_databasePath,
                   payersText(databasePayers));
    if (m_dialogs.askWarning(question) == Answer::Yes)
        return Outcome::Done;
    const QString text
        = QStringLiteral("База данных не восстановлена из файла %1 и не изменилась").arg(backupPath)
        + QStringLiteral("\nПричина: резервная копия, похоже, сделана из другой базы данных (%1), "
                         "и ее восстановление не подтверждено")
              .arg(why);
    for (const QString& line : text.split(u'\n'))
        m_workLog.addLine(line);
    return Outcome::stopped(text);
}

QString BackupRestore::keepCurrentState(const QString& backupPath)
{
    // The state that is about to go is kept first: the restore can be undone as a merge can.
    const Backup current = backUp(m_database.connection, m_databasePath);
    if (!current.written) {
        QString text = refusal(backupPath, {OpenProblem::StateNotKept, {current.name}});
        if (current.problem)
            text += u'\n' + whyNotOpened(m_databasePath, current.problem);
        fail(text);
    }
    m_workLog.addLine(QStringLiteral("Создана резервная копия ") + current.name);
    return current.name;
}

Outcome BackupRestore::copyIn(const QString& backupPath, const QString& kept)
{
    try {
        m_database.connection.restoreFrom(backupPath);
    } catch (const DatabaseFailure& failure) {
        fail(refusal(backupPath, {OpenProblem::Other, {failure.message()}}));
    }
    const QString done = QStringLiteral("База данных %1 восстановлена из резервной копии %2")
                             .arg(m_databasePath, backupPath);
    const QString keptText = QStringLiteral("Прежнее состояние базы данных сохранено в резервной "
                                            "копии ")
        + kept;
    m_workLog.addLine(done);
    m_workLog.addLine(keptText);
    // The restore is done whatever comes after it: the lists show what the file holds now, from
    // its first organisation, or, when they cannot be read, the user is told so besides.
    QString after;
    try {
        m_database.organizations.close();
        m_database.organizations.open();
    } catch (const std::exception& failure) {
        after = QStringLiteral("Списки базы данных после восстановления прочитать не удалось. "
                               "Выберите базу данных снова кнопкой «...»");
        m_workLog.addLine(after);
        m_workLog.addLine(whyNotOpened(m_databasePath, failure));
    }
    m_dialogs.showInformation(done + QStringLiteral("\n\n") + keptText
                              + (after.isEmpty() ? QString() : QStringLiteral("\n\n") + after));
    return Outcome::Done;
}
