#include "session/ReportFile.h"

#include "core/Platform.h"
#include "merge/ReconciliationWorkbook.h"
#include "session/Backups.h"
#include "session/WorkLogFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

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

bool ReportFile::isWorkbook(const QString& path)
{
    return QFileInfo(path).suffix().compare(QStringLiteral("xlsx"), Qt::CaseInsensitive) == 0;
}

QString ReportFile::save(const QString& path, const Reconciliation& reconciliation)
{
    if (const QString what = whyNot(path, reconciliation.databasePath, reconciliation.packPath);
        !what.isEmpty())
        return QStringLiteral("Файл сверки %1 не может быть %2").arg(path, what);
    QByteArray bytes;
    if (isWorkbook(path)) {
        // The library writes a file of its own, which is then written whole in the file's place
        // as any other.
        QTemporaryDir folder(QDir::temp().filePath(QStringLiteral("pu3merge-XXXXXX")));
        if (!folder.isValid())
            return QStringLiteral("Не удалось сохранить файл %1: нет временной папки").arg(path);
        if (const QString failed = ReconciliationWorkbook::writeInto(folder.path(), reconciliation);
            !failed.isEmpty())
            return QStringLiteral("Не удалось сохранить файл %1: %2").arg(path, failed);
        QFile file(folder.filePath(QString::fromLatin1(ReconciliationWorkbook::FileName)));
        if (!file.open(QIODevice::ReadOnly))
            return QStringLiteral("Не удалось сохранить файл %1: %2").arg(path, file.errorString());
        bytes = file.readAll();
    } else {
        bytes = reconciliation.toCsv();
    }
    const Platform::SaveResult saved = Platform::saveWhole(path, bytes);
    if (saved.saved())
        return {};
    return QStringLiteral("Не удалось сохранить файл %1: %2").arg(path, saved.reason);
}
