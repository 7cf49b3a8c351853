#include "session/MergeSession.h"

#include "core/Clock.h"
#include "core/Failure.h"
#include "core/Platform.h"
#include "core/Text.h"
#include "session/SettingsFile.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <optional>

namespace {

const QString SettingsFileName = QStringLiteral("dpu.cfg");
const QString CannotOpen = QStringLiteral("Не удалось открыть файл");
const QString DatabaseChosen = QStringLiteral("Выбран файл базы данных ВводДПУ ");
const QString BackupFailed = QStringLiteral("Не удалось создать резервную копию ");
const QString BackupWritten = QStringLiteral("Создана резервная копия ");

// Copies the database beside itself as <path without its last four characters><yyMMddHHmm>.bak
// (data.db gives dat2612161430.bak). An older backup is never replaced: when the name is taken,
// "-2", "-3" ... go before ".bak". The name written, or, when the copy failed, the name tried.
struct Backup {
    QString name;
    bool written = false;
};

// The copy is made by the engine through the open connection, so that it holds what a reader
// of the database sees: a writer that crashed may have left half-written pages in the file and
// their old contents in a journal beside it, which a byte copy would not take along. A file
// that the engine cannot read (no connection, no database, held by another program) is copied
// byte for byte, so that every chosen file still gets its backup.
Backup backUp(Connection& connection, const QString& dbPath)
{
    const QString stem = dbPath.left(qMax<qsizetype>(0, dbPath.size() - 4))
        + Clock::now().toString(QStringLiteral("yyMMddHHmm"));
    bool readable = connection.isConnected();
    constexpr int MostCopiesAMinute = 1000;
    for (int n = 1; n <= MostCopiesAMinute; ++n) {
        const QString name = stem + (n > 1 ? u'-' + QString::number(n) : QString())
            + QStringLiteral(".bak");
        if (QFileInfo::exists(name))
            continue;
        Platform::CopyResult result = Platform::CopyResult::Failed;
        if (readable) {
            // Written under a name of its own first, then given the backup's name, which never
            // replaces a file that took that name meanwhile. The temporary file only finds the
            // name: it keeps its file open even when closed, and Windows moves no file that is
            // held open.
            QString partial;
            {
                QTemporaryFile reserved(name + QStringLiteral(".XXXXXX.part"));
                reserved.setAutoRemove(false);
                if (!reserved.open())
                    return {name, false};
                partial = reserved.fileName();
            }
            try {
                connection.backupTo(partial);
                result = Platform::moveToNewFile(partial, name);
            } catch (const DatabaseFailure&) {
                readable = false;
            }
            if (result != Platform::CopyResult::Copied)
                QFile::remove(partial);
        }
        if (!readable)
            result = Platform::copyToNewFile(dbPath, name);
        switch (result) {
        case Platform::CopyResult::Copied:
            return {name, true};
        case Platform::CopyResult::Failed:
            return {name, false};
        case Platform::CopyResult::TargetExists:
            break;
        }
    }
    return {stem + QStringLiteral(".bak"), false};
}

// The log line that says why the database could not be opened.
QString reasonFor(const QString& path, const std::exception& failure)
{
    if (const QString problem = Platform::fileProblem(path); !problem.isEmpty())
        return problem;
    if (const auto* engine = dynamic_cast<const DatabaseFailure*>(&failure)) {
        if (engine->busy())
            return QStringLiteral("Причина: файл занят другой программой; закройте программу "
                                  "ВводДПУ и выберите файл снова");
        if (engine->notADatabase())
            return QStringLiteral("Причина: файл не является базой данных программы ВводДПУ");
    }
    if (const auto* other = dynamic_cast<const Failure*>(&failure))
        return QStringLiteral("Причина: ") + other->message();
    return QStringLiteral("Причина: ") + QString::fromLocal8Bit(failure.what());
}

} // namespace

Outcome MergeSession::openDatabase()
{
    // Not protected: a settings file that cannot be read is a failure for the failure box. It
    // is read only for the path that the dialog proposes.
    if (dialogs.proposesDatabaseFile()) {
        const QString settingsPath = Platform::joinPath(Platform::appDataFolder(),
                                                        SettingsFileName);
        if (QFileInfo(settingsPath).isFile()) {
            if (const std::optional<QString> configured = readConfiguredPath(settingsPath)) {
                configuredDatabasePath = *configured;
                setDatabasePathText(configuredDatabasePath);
            }
        }
    }

    QString chosen;
    if (!dialogs.chooseDatabaseFile(Platform::folderPart(configuredDatabasePath),
                                    Platform::namePart(configuredDatabasePath), chosen))
        return Outcome::Cancelled;
    // Trimmed here, once: the backup, the log and the connection all take this one path.
    databasePath = Text::trimmed(chosen).toString();

    try {
        // Connected before the backup, which is made through the connection.
        std::optional<DatabaseFailure> connectFailure;
        database.connection.setFile(databasePath);
        try {
            database.connection.connect();
        } catch (const DatabaseFailure& failure) {
            connectFailure = failure;
        }

        // The backup is the user's only way back after a merge, which writes in place: the
        // log names it, and when the file is there and cannot be copied, the user is told
        // before anything is written.
        backupPath.clear();
        const bool wanted = QFileInfo(databasePath).isFile() && backUpOnChoice;
        const Backup backup = wanted ? backUp(database.connection, databasePath) : Backup{};
        if (backup.written)
            backupPath = backup.name;

        setDatabasePathText(databasePath);
        workLog.addLine(DatabaseChosen + databasePath);
        if (backup.written) {
            workLog.addLine(BackupWritten + backup.name);
        } else if (wanted) {
            dialogs.showInformation(BackupFailed + backup.name);
            workLog.addLine(BackupFailed + backup.name);
        }

        if (connectFailure)
            throw *connectFailure;
        database.organizations.open();
    } catch (const std::exception& failure) {
        // The file is let go, so that the outside program may use it again at once.
        database.connection.close();
        dialogs.showInformation(CannotOpen);
        workLog.addLine(CannotOpen + u' ' + databasePath);
        workLog.addLine(reasonFor(databasePath, failure));
        return Outcome::Stopped;
    }
    return Outcome::Done;
}
