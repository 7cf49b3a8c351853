#include "session/ReportFile.h"

#include "core/Platform.h"
#include "session/Backups.h"
#include "session/WorkLogFile.h"

QString ReportFile::whyNot(const QString& path, const QString& databasePath,
                           const QString& packPath)
{
    if (Platform::samePlace(path, packPath))
        return QStringLiteral("файлом пачки");
    if (Platform::samePlace(path, workLogFilePath()))
        return QStringLiteral("файлом журнала работы программы");
    if (databasePath.isEmpty())
        return {};
    if (Platform::samePlace(path, databasePath))
        return QStringLiteral("файлом базы данных");
    for (const char* engineFile : {"-journal", "-wal", "-shm"}) {
        if (Platform::samePlace(path, databasePath + QLatin1String(engineFile)))
            return QStringLiteral("служебным файлом базы данных");
    }
    if (isBackupName(path, databasePath))
        return QStringLiteral("резервной копией базы данных");
    // A backup under another name of it: a link.
    for (const BackupEntry& backup : findBackups(databasePath)) {
        if (Platform::sameFile(path, backup.path))
            return QStringLiteral("резервной копией базы данных");
    }
    return {};
}

QString ReportFile::save(const QString& path, const QByteArray& bytes, const QString& databasePath,
                         const QString& packPath)
{
    if (const QString what = whyNot(path, databasePath, packPath); !what.isEmpty())
        return QStringLiteral("Файл сверки %1 не может быть %2").arg(path, what);
    const Platform::SaveResult saved = Platform::saveWhole(path, bytes);
    if (saved.saved())
        return {};
    return QStringLiteral("Не удалось сохранить файл %1: %2").arg(path, saved.reason);
}
