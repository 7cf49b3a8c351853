#include "session/DatabaseChoice.h"

#include "core/Failure.h"
#include "core/OpenProblem.h"
#include "core/Platform.h"
#include "core/Text.h"
#include "session/SettingsFile.h"

#include <QFileInfo>

namespace {

const QString SettingsFileName = QStringLiteral("dpu.cfg");
const QString DatabaseChosen = QStringLiteral("Выбран файл базы данных ВводДПУ ");
const QString BackupFailed = QStringLiteral("Не удалось создать резервную копию ");
const QString BackupWritten = QStringLiteral("Создана резервная копия ");
const QString ChangedByOthers = QStringLiteral(
    "Файл базы данных %1 изменен другой программой после того, как был открыт: файл открыт заново");

// The log line that says why the database could not be opened. A file that another program
// wrote meanwhile is told as that, whatever the engine made of its mixed pages.
QString reasonFor(const QString& path, const std::exception& failure, bool changedByOthers)
{
    if (changedByOthers)
        return whyNotOpened(path, OpenProblem::ChangedWhileOpened);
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

DatabaseChoice::DatabaseChoice(Dialogs& dialogs, WorkLog& workLog, Database& database)
    : m_dialogs(dialogs)
    , m_workLog(workLog)
    , m_database(database)
{ }

std::optional<QString> DatabaseChoice::configuredPath() const
{
    // Read only for the path that the dialog proposes.
    if (!m_dialogs.proposesDatabaseFile())
        return std::nullopt;
    const QString settingsPath = Platform::joinPath(Platform::appDataFolder(), SettingsFileName);
    if (!QFileInfo(settingsPath).isFile())
        return std::nullopt;
    return readConfiguredPath(settingsPath);
}

std::optional<QString> DatabaseChoice::ask(const QString& configured) const
{
    QString chosen;
    if (!m_dialogs.chooseDatabaseFile(Platform::folderPart(configured),
                                      Platform::namePart(configured), chosen))
        return std::nullopt;
    return Text::trimmed(chosen).toString();
}

void DatabaseChoice::letGoIfChanged(const QString& path)
{
    // The same file chosen again keeps its connection and the lists their rows, unless another
    // program has written the file meanwhile: then it is opened anew.
    if (path == m_database.connection.file() && m_database.connection.changedByOthers())
        letGoChanged(path);
}

void DatabaseChoice::letGoChanged(const QString& path)
{
    m_workLog.addLine(ChangedByOthers.arg(path));
    m_database.connection.close();
}

DatabaseChoice::Opening DatabaseChoice::open(const QString& path,
                                             const DatabaseChoiceSettings& settings,
                                             const std::function<void()>& checkLists)
{
    Opening opening;
    m_database.connection.setFile(path);
    // Connected and read before the backup, which is made through the connection; a failure
    // here is reported once the backup has been tried.
    std::optional<DatabaseFailure> connectFailure;
    try {
        if (!QFileInfo(path).isFile())
            throw NoFile();
        try {
            if (settings.readOnly)
                m_database.connection.connectReadOnly();
            else
                m_database.connection.connect();
        } catch (const DatabaseFailure& notOpened) {
            connectFailure = notOpened;
            throw;
        }
        m_database.organizations.open();
    } catch (const std::exception&) {
        opening.failure = std::current_exception();
    }
    // What the front end checks in the lists comes before anything is written beside the
    // file; what it raises passes on as it is.
    if (!opening.failure && checkLists) {
        try {
            checkLists();
        } catch (...) {
            m_database.connection.close();
            throw;
        }
    }
    // The backup is the user's only way back after a merge, which writes in place.
    opening.backupWanted = QFileInfo(path).isFile() && settings.backUp && !settings.readOnly;
    if (opening.backupWanted)
        opening.backup = backUp(m_database.connection, path,
                                connectFailure ? &*connectFailure : nullptr, settings.interrupted);
    return opening;
}

Outcome DatabaseChoice::report(const QString& path, const Opening& opening)
{
    const Backup& backup = opening.backup;
    // Another program wrote the file while it was opened: nothing read of it may be used, and
    // the one box of the opening says so (the backup's own box would say it twice).
    const bool changed = backup.problem.kind == OpenProblem::ChangedWhileOpened
        || (!backup.written && m_database.connection.changedByOthers());
    const bool interrupted = backup.problem.kind == OpenProblem::Interrupted;
    if (interrupted)
        m_database.connection.close();
    try {
        // The log names the backup, and when the file is there and cannot be copied, the user
        // is told before anything is written.
        m_workLog.addLine(DatabaseChosen + path);
        if (backup.written) {
            m_workLog.addLine(BackupWritten + backup.name);
        } else if (opening.backupWanted) {
            if (!changed && !interrupted)
                m_dialogs.showInformation(BackupFailed + backup.name);
            m_workLog.addLine(BackupFailed + backup.name);
            if (backup.problem)
                m_workLog.addLine(whyNotOpened(path, backup.problem));
        }
        if (opening.failure)
            std::rethrow_exception(opening.failure);
        if (changed)
            throw Failure(whyNotOpened(path, OpenProblem::ChangedWhileOpened));
    } catch (const std::exception& failure) {
        m_database.connection.close();
        if (interrupted)
            throw Failure(MergeSession::interruptedText());
        return tellNotOpened(m_dialogs, m_workLog, path, reasonFor(path, failure, changed));
    }
    if (interrupted)
        throw Failure(MergeSession::interruptedText());
    return Outcome::Done;
}
