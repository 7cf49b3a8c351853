#include "session/MergeSession.h"

#include "core/Clock.h"
#include "core/Failure.h"
#include "core/Platform.h"
#include "session/SettingsFile.h"

#include <QFileInfo>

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

Backup backUp(const QString& dbPath)
{
    const QString stem = dbPath.left(qMax<qsizetype>(0, dbPath.size() - 4))
        + Clock::now().toString(QStringLiteral("yyMMddHHmm"));
    constexpr int MostCopiesAMinute = 1000;
    for (int n = 1; n <= MostCopiesAMinute; ++n) {
        const QString name = stem + (n > 1 ? u'-' + QString::number(n) : QString())
            + QStringLiteral(".bak");
        switch (Platform::copyToNewFile(dbPath, name)) {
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

} // namespace

Outcome MergeSession::openDatabase()
{
    // Not protected: a settings file that cannot be read is a failure for the failure box.
    const QString settingsPath = Platform::joinPath(Platform::appDataFolder(), SettingsFileName);
    if (QFileInfo(settingsPath).isFile()) {
        if (const std::optional<QString> configured = readConfiguredPath(settingsPath)) {
            configuredDatabasePath = *configured;
            setDatabasePathText(configuredDatabasePath);
        }
    }

    try {
        QString chosen;
        if (!dialogs.chooseDatabaseFile(Platform::folderPart(configuredDatabasePath),
                                        Platform::namePart(configuredDatabasePath), chosen))
            return Outcome::Cancelled;
        databasePath = chosen;

        // The backup is the user's only way back after a merge, which writes in place: the
        // log names it, and when the file is there and cannot be copied, the user is told
        // before anything is written.
        backupPath.clear();
        const bool wanted = QFileInfo(databasePath).isFile() && backUpOnChoice;
        const Backup backup = wanted ? backUp(databasePath) : Backup{};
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

        database.connection.setFile(databasePath);
        database.connection.connect();
        database.organizations.open();
    } catch (const std::exception&) {
        dialogs.showInformation(CannotOpen);
        workLog.addLine(CannotOpen + u' ' + databasePath);
        return Outcome::Stopped;
    }
    return Outcome::Done;
}
