#include "session/DatabaseChoice.h"

#include "core/Clock.h"
#include "core/Failure.h"
#include "core/OpenProblem.h"
#include "core/Platform.h"
#include "core/Text.h"
#include "session/Backups.h"
#include "session/SettingsFile.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <exception>
#include <optional>

namespace {

const QString SettingsFileName = QStringLiteral("dpu.cfg");
const QString DatabaseChosen = QStringLiteral("Выбран файл базы данных ВводДПУ ");
const QString BackupFailed = QStringLiteral("Не удалось создать резервную копию ");
const QString BackupWritten = QStringLiteral("Создана резервная копия ");
const QString ChangedByOthers = QStringLiteral(
    "Файл базы данных %1 изменен другой программой после того, как был открыт: файл открыт заново");

// The log line that says why the database could not be opened.
QString reasonFor(const QString& path, const std::exception& failure)
{
    if (const auto* engine = dynamic_cast<const DatabaseFailure*>(&failure)) {
        if (engine->busy())
            return whyNotOpened(path, OpenProblem::DatabaseHeld);
        if (engine->notADatabase())
            return whyNotOpened(path, OpenProblem::NotADatabase);
    }
    return whyNotOpened(path, failure);
}

// Raised when the chosen name is no file that the engine may open: nothing there, a folder, or
// a device or pipe, which the engine would wait on for ever.
struct NoFile : std::exception { };

} // namespace

DatabaseChoice::DatabaseChoice(MergeSession& session)
    : m_session(session)
{ }

Outcome DatabaseChoice::choose()
{
    Dialogs& dialogs = m_session.dialogs;
    WorkLog& workLog = m_session.workLog;
    Database& database = m_session.database;
    QString& configuredDatabasePath = m_session.configuredDatabasePath;
    QString& databasePath = m_session.databasePath;
    // Not protected: a settings file that cannot be read is a failure for the failure box. It
    // is read only for the path that the dialog proposes.
    if (dialogs.proposesDatabaseFile()) {
        const QString settingsPath = Platform::joinPath(Platform::appDataFolder(),
                                                        SettingsFileName);
        if (QFileInfo(settingsPath).isFile()) {
            if (const std::optional<QString> configured = readConfiguredPath(settingsPath)) {
                configuredDatabasePath = *configured;
                emit m_session.databaseProposed(configuredDatabasePath);
            }
        }
    }

    QString chosen;
    if (!dialogs.chooseDatabaseFile(Platform::folderPart(configuredDatabasePath),
                                    Platform::namePart(configuredDatabasePath), chosen))
        return Outcome::Cancelled;
    // Trimmed here, once: the backup, the log and the connection all take this one path.
    databasePath = Text::trimmed(chosen).toString();
    // The same file chosen again keeps its connection and the lists their rows, unless another
    // program has written the file meanwhile: then it is opened anew, so that neither the
    // backup nor a merge is made from what the connection read before.
    if (databasePath == database.connection.file() && database.connection.changedByOthers()) {
        workLog.addLine(ChangedByOthers.arg(databasePath));
        database.connection.close();
    }
    return openChosen();
}

Outcome DatabaseChoice::reopenIfChanged()
{
    Dialogs& dialogs = m_session.dialogs;
    WorkLog& workLog = m_session.workLog;
    Database& database = m_session.database;
    const QString& databasePath = m_session.databasePath;
    // A file deleted, or another one moved into its place, is the failure of the merge's
    // transaction, which names it.
    const Connection& connection = database.connection;
    if (!connection.isConnected() || connection.fileMoved() || !connection.changedByOthers())
        return Outcome::Done;
    workLog.addLine(ChangedByOthers.arg(databasePath));
    database.connection.close();
    if (openChosen() != Outcome::Done)
        return Outcome::Stopped;
    // The organisation and the pack were chosen from what the file held before: the user looks
    // at the lists again before anything is written.
    const QString text = QStringLiteral(
        "Файл базы данных изменен другой программой, поэтому он открыт заново и списки "
        "перечитаны. Проверьте организацию и пачку и объедините данные снова");
    dialogs.showNotice(text);
    workLog.addLine(text);
    return Outcome::Stopped;
}

Outcome DatabaseChoice::openChosen()
{
    Dialogs& dialogs = m_session.dialogs;
    WorkLog& workLog = m_session.workLog;
    Database& database = m_session.database;
    const QString& databasePath = m_session.databasePath;
    const std::function<void()>& checkChosenDatabase = m_session.checkChosenDatabase;
    QString& backupPath = m_session.backupPath;
    const bool& backUpOnChoice = m_session.backUpOnChoice;
    try {
        database.connection.setFile(databasePath);
        // Connected and read before the backup, which is made through the connection; a failure
        // here is reported once the backup has been tried.
        std::exception_ptr failure;
        std::optional<DatabaseFailure> connectFailure;
        try {
            if (!QFileInfo(databasePath).isFile())
                throw NoFile();
            try {
                database.connection.connect();
            } catch (const DatabaseFailure& notOpened) {
                connectFailure = notOpened;
                throw;
            }
            database.organizations.open();
        } catch (const std::exception&) {
            failure = std::current_exception();
        }
        // What the front end checks in the lists comes before anything is written beside the
        // file; what it raises passes on as it is.
        if (!failure && checkChosenDatabase) {
            try {
                checkChosenDatabase();
            } catch (...) {
                database.connection.close();
                throw;
            }
        }

        // The backup is the user's only way back after a merge, which writes in place: the
        // log names it, and when the file is there and cannot be copied, the user is told
        // before anything is written.
        backupPath.clear();
        const bool wanted = QFileInfo(databasePath).isFile() && backUpOnChoice;
        const Backup backup = wanted
            ? backUp(database.connection, databasePath, connectFailure ? &*connectFailure : nullptr)
            : Backup{};
        if (backup.written)
            backupPath = backup.name;

        emit m_session.databaseChosen(databasePath);
        workLog.addLine(DatabaseChosen + databasePath);
        if (backup.written) {
            workLog.addLine(BackupWritten + backup.name);
        } else if (wanted) {
            dialogs.showInformation(BackupFailed + backup.name);
            workLog.addLine(BackupFailed + backup.name);
            if (!backup.reason.isEmpty())
                workLog.addLine(backup.reason);
        }

        if (failure)
            std::rethrow_exception(failure);
        database.connection.noteFileState();
    } catch (const std::exception& failure) {
        // The file is let go, so that the outside program may use it again at once.
        database.connection.close();
        tellNotOpened(dialogs, workLog, databasePath, reasonFor(databasePath, failure));
        return Outcome::Stopped;
    }
    return Outcome::Done;
}
