#include "session/BackupRestore.h"

#include "core/Failure.h"
#include "core/OpenProblem.h"
#include "core/Text.h"
#include "db/BackupFile.h"
#include "session/Backups.h"
#include "session/DatabaseChoice.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Whether two paths name one file that is there, by whatever names.
bool sameFile(const QString& a, const QString& b)
{
    const QString first = QFileInfo(a).canonicalFilePath();
    if (first.isEmpty())
        return false;
#ifdef _WIN32
    return first.compare(QFileInfo(b).canonicalFilePath(), Qt::CaseInsensitive) == 0;
#else
    return first == QFileInfo(b).canonicalFilePath();
#endif
}

// Why the file at path may not be restored, in the user's words; empty when it may.
QString problemOf(const QString& path)
{
    // What the path shows comes first: no file, a folder, a device.
    const QString pathProblem = whyNotOpened(path);
    if (!pathProblem.isEmpty())
        return pathProblem;
    try {
        BackupFile backup(path);
        const QString problem = backup.problem();
        return problem.isEmpty() ? QString() : QStringLiteral("Причина: ") + problem;
    } catch (const DatabaseFailure& failure) {
        return whyNotOpened(path,
                            failure.busy()               ? OpenProblem::Held
                                : failure.notADatabase() ? OpenProblem::NotADatabase
                                                         : OpenProblem::Other,
                            failure.message());
    }
}

} // namespace

BackupRestore::BackupRestore(MergeSession& session)
    : m_session(session)
{ }

Outcome BackupRestore::refuse(const QString& text)
{
    m_session.dialogs.showNotice(text);
    for (const QString& line : text.split(u'\n'))
        m_session.workLog.addLine(line);
    return Outcome::Stopped;
}

void BackupRestore::fail(const QString& text)
{
    for (const QString& line : text.split(u'\n'))
        m_session.workLog.addLine(line);
    throw Failure(text);
}

Outcome BackupRestore::restore(const QString& chosenPath)
{
    WorkLog& workLog = m_session.workLog;
    Database& database = m_session.database;
    const QString& databasePath = m_session.databasePath;
    const QString backupPath = QDir::toNativeSeparators(
        QFileInfo(Text::trimmed(chosenPath).toString()).absoluteFilePath());
    if (databasePath.isEmpty())
        return refuse(QStringLiteral("Не выбран файл программы ВводДПУ с исходными данными"));
    if (!database.connection.isConnected())
        return refuse(QStringLiteral("База данных %1 не открыта. Выберите ее снова кнопкой «...» "
                                     "(если она открыта в программе ВводДПУ, сначала закройте "
                                     "ВводДПУ) и повторите восстановление")
                          .arg(databasePath));
    // The file must be as the tool last left it: its backup below is made through the
    // connection.
    if (DatabaseChoice(m_session).reopenIfChanged() != Outcome::Done)
        return Outcome::Stopped;

    const QString cannot = QStringLiteral("База данных не восстановлена из файла %1 и не "
                                          "изменилась")
                               .arg(backupPath);
    if (sameFile(backupPath, databasePath))
        return refuse(cannot
                      + QStringLiteral("\nПричина: это сам файл базы данных, а не ее "
                                       "резервная копия"));
    if (const QString problem = problemOf(backupPath); !problem.isEmpty())
        return refuse(cannot + u'\n' + problem);

    // The state that is about to go is kept first: the restore can be undone as a merge can.
    const Backup current = backUp(database.connection, databasePath);
    if (!current.written) {
        QString text = cannot
            + QStringLiteral("\nПричина: не удалось сохранить ее текущее состояние в резервную "
                             "копию ")
            + current.name;
        if (!current.reason.isEmpty())
            text += u'\n' + current.reason;
        fail(text);
    }
    m_session.backupPath = current.name;
    workLog.addLine(QStringLiteral("Создана резервная копия ") + current.name);

    try {
        database.connection.restoreFrom(backupPath);
    } catch (const DatabaseFailure& failure) {
        fail(cannot + QStringLiteral("\nПричина: ") + failure.message());
    }
    // The lists show what the file holds now, from its first organisation.
    database.organizations.close();
    database.organizations.open();
    const QString done = QStringLiteral("База данных %1 восстановлена из резервной копии %2")
                             .arg(databasePath, backupPath);
    const QString kept = QStringLiteral("Прежнее состояние базы данных сохранено в резервной "
                                        "копии ")
        + current.name;
    workLog.addLine(done);
    workLog.addLine(kept);
    m_session.dialogs.showInformation(done + QStringLiteral("\n\n") + kept);
    return Outcome::Done;
}
