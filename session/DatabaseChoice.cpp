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

QString backupNameFor(const QString& dbPath)
{
    // Four characters go, not three: data.db gives dat + time + .bak.
    return dbPath.left(qMax<qsizetype>(0, dbPath.size() - 4))
           + Clock::now().toString(QStringLiteral("yyMMddHHmm")) + QStringLiteral(".bak");
}

} // namespace

Outcome MergeSession::OpenSourceDatabase()
{
    // Not protected: a settings file that cannot be read is a failure for the failure box.
    const QString settingsPath = Platform::joinPath(Platform::appDataFolder(), SettingsFileName);
    if (QFileInfo(settingsPath).isFile()) {
        if (const std::optional<QString> configured = readConfiguredPath(settingsPath)) {
            ConfiguredDbPath = *configured;
            setEdit1(ConfiguredDbPath);
        }
    }

    try {
        QString chosen;
        if (!dialogs.ChooseDatabaseFile(Platform::folderPart(ConfiguredDbPath),
                                        Platform::namePart(ConfiguredDbPath), chosen))
            return Outcome::Cancelled;
        DbPath = chosen;

        // The backup is the user's only way back after a merge, which writes in place: when
        // the file is there and cannot be copied, the log says so.
        const QString backup = backupNameFor(DbPath);
        const bool fileExists = QFileInfo(DbPath).isFile();
        const bool copied = fileExists && Platform::copyFileReplacing(DbPath, backup);

        setEdit1(DbPath);
        workLog.addLine(DatabaseChosen + DbPath);
        if (fileExists && !copied)
            workLog.addLine(BackupFailed + backup);

        database.FDConnection1.setFile(DbPath);
        database.FDConnection1.connect();
        database.OrganizationList.open();
    } catch (const std::exception&) {
        dialogs.ShowInformation(CannotOpen);
        workLog.addLine(CannotOpen + u' ' + DbPath);
        return Outcome::Stopped;
    }
    return Outcome::Done;
}
