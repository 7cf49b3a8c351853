#include "session/BackupRestore.h"

#include "core/Failure.h"
#include "core/OpenProblem.h"
#include "core/Platform.h"
#include "core/Text.h"
#include "db/BackupFile.h"
#include "session/Backups.h"
#include "session/DatabaseChoice.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Why the file at path may not be restored into a database whose texts are in the encoding
// databaseEncoding, in the user's words; empty when it may.
QString problemOf(const QString& path, const QString& databaseEncoding)
{
    // What the path shows comes first: no file, a folder, a device.
    const QString pathProblem = whyNotOpened(path);
    if (!pathProblem.isEmpty())
        return pathProblem;
    try {
        BackupFile backup(path);
        const QString problem = backup.problem();
        if (!problem.isEmpty())
            return QStringLiteral("Причина: ") + problem;
        // The engine keeps one encoding for a connection's databases: a copy in another one
        // could be copied in, but not read after it.
        const QString encoding = backup.encoding();
        if (encoding.compare(databaseEncoding, Qt::CaseInsensitive) != 0)
            return QStringLiteral("Причина: тексты в копии записаны в кодировке %1, а в базе "
                                  "данных — в %2; программа не может перенести их в базу данных")
                .arg(encoding, databaseEncoding);
        return {};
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
    // The connection would back up and write the file it holds, which nobody reads any more.
    if (database.connection.fileMoved())
        return refuse(QStringLiteral("База данных %1 не восстановлена: файл базы данных удален, "
                                     "переименован или заменен другим файлом после того, как был "
                                     "открыт. Выберите базу данных снова кнопкой «...» и "
                                     "повторите восстановление")
                          .arg(databasePath));
    // The file must be as the tool last left it: its backup below is made through the
    // connection.
    if (DatabaseChoice(m_session).reopenIfChanged() != Outcome::Done)
        return Outcome::Stopped;

    const QString cannot = QStringLiteral("База данных не восстановлена из файла %1 и не "
                                          "изменилась")
                               .arg(backupPath);
    if (Platform::sameFile(backupPath, databasePath))
        return refuse(cannot
                      + QStringLiteral("\nПричина: это сам файл базы данных, а не ее "
                                       "резервная копия"));
    const QString encoding
        = database.connection.scalar(QStringLiteral("pragma encoding")).toString();
    if (const QString problem = problemOf(backupPath, encoding); !problem.isEmpty())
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
    const QString done = QStringLiteral("База данных %1 восстановлена из резервной копии %2")
                             .arg(databasePath, backupPath);
    const QString kept = QStringLiteral("Прежнее состояние базы данных сохранено в резервной "
                                        "копии ")
        + current.name;
    workLog.addLine(done);
    workLog.addLine(kept);
    // The restore is done whatever comes after it: the lists show what the file holds now, from
    // its first organisation, or, when they cannot be read, the user is told so besides.
    QString after;
    try {
        database.organizations.close();
        database.organizations.open();
    } catch (const std::exception& failure) {
        after = QStringLiteral("Списки базы данных после восстановления прочитать не удалось. "
                               "Выберите базу данных снова кнопкой «...»");
        workLog.addLine(after);
        workLog.addLine(whyNotOpened(databasePath, failure));
    }
    m_session.dialogs.showInformation(
        done + QStringLiteral("\n\n") + kept
        + (after.isEmpty() ? QString() : QStringLiteral("\n\n") + after));
    return Outcome::Done;
}
