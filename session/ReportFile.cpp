#include "session/ReportFile.h"

#include "core/Platform.h"
#include "merge/PackCheckWorkbook.h"
#include "merge/ReconciliationWorkbook.h"
#include "session/Backups.h"
#include "session/WorkLogFile.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>
#include <utility>

QString ReportFile::whyNot(const QString& path, const QString& databasePath,
                           const QString& packPath)
{
    if (Platform::samePlace(path, packPath))
        return QStringLiteral("файлом пачки");
    if (Platform::samePlace(path, workLogFilePath()))
        return QStringLiteral("файлом журнала работы программы");
    return whichDatabaseFile(path, databasePath);
}

QString ReportFile::whichDatabaseFile(const QString& path, const QString& databasePath)
{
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

namespace {

// Writes bytes whole in the place of path; empty when written.
QString saveBytes(const QString& path, const QByteArray& bytes)
{
    const Platform::SaveResult saved = Platform::saveWhole(path, bytes);
    if (saved.saved())
        return {};
    return QStringLiteral("Не удалось сохранить файл %1: %2").arg(path, saved.reason);
}

// A workbook written by writeInto into a folder of its own, then read back as the bytes to save
// in the file's place as any other; empty bytes and the reason when it could not be.
using WriteInto = std::function<QString(const QString& folder)>;
std::pair<QByteArray, QString> workbookBytes(const QString& path, const char* fileName,
                                             const WriteInto& writeInto)
{
    QTemporaryDir folder(QDir::temp().filePath(QStringLiteral("pu3merge-XXXXXX")));
    if (!folder.isValid())
        return {{}, QStringLiteral("Не удалось сохранить файл %1: нет временной папки").arg(path)};
    if (const QString failed = writeInto(folder.path()); !failed.isEmpty())
        return {{}, QStringLiteral("Не удалось сохранить файл %1: %2").arg(path, failed)};
    const Platform::ReadResult written = Platform::readWhole(
        folder.filePath(QString::fromLatin1(fileName)));
    if (!written.read)
        return {{}, QStringLiteral("Не удалось сохранить файл %1: %2").arg(path, written.reason)};
    return {written.bytes, {}};
}

} // namespace

QString ReportFile::save(const QString& path, const Reconciliation& reconciliation)
{
    if (const QString what = whyNot(path, reconciliation.databasePath, reconciliation.packPath);
        !what.isEmpty())
        return QStringLiteral("Файл сверки %1 не может быть %2").arg(path, what);
    if (!isWorkbook(path))
        return saveBytes(path, reconciliation.toCsv());
    const auto [bytes, failed] = workbookBytes(
        path, ReconciliationWorkbook::FileName, [&](const QString& folder) {
            return ReconciliationWorkbook::writeInto(folder, reconciliation);
        });
    return failed.isEmpty() ? saveBytes(path, bytes) : failed;
}

QString ReportFile::save(const QString& path, const PackCheck& check)
{
    if (const QString what = whyNot(path, check.databasePath, check.packPath); !what.isEmpty())
        return QStringLiteral("Файл проверки %1 не может быть %2").arg(path, what);
    if (!isWorkbook(path))
        return saveBytes(path, check.toCsv());
    const auto [bytes, failed] = workbookBytes(
        path, PackCheckWorkbook::FileName,
        [&](const QString& folder) { return PackCheckWorkbook::writeInto(folder, check); });
    return failed.isEmpty() ? saveBytes(path, bytes) : failed;
}
