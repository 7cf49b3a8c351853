#include "session/ReportFile.h"

#include "core/Platform.h"
#include "core/Text.h"
#include "report/PackCheckCsv.h"
#include "report/PackCheckWorkbook.h"
#include "report/ReconciliationCsv.h"
#include "report/ReconciliationWorkbook.h"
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
// in the file's place as any other; what writing it came to, and its failure worded for path.
using WriteInto = std::function<Workbook::Written(const QString& folder)>;
std::pair<QByteArray, Workbook::Written> workbookBytes(const QString& path, const char* fileName,
                                                       const WriteInto& writeInto)
{
    const auto failed = [&](const QString& why) {
        return std::pair<QByteArray, Workbook::Written>{
            {},
            Workbook::Written::failed(
                QStringLiteral("Не удалось сохранить файл %1: %2").arg(path, why))};
    };
    QTemporaryDir folder(QDir::temp().filePath(QStringLiteral("pu3merge-XXXXXX")));
    if (!folder.isValid())
        return failed(QStringLiteral("нет временной папки"));
    Workbook::Written written = writeInto(folder.path());
    if (!written.failure.isEmpty())
        return failed(written.failure);
    const Platform::ReadResult bytes = Platform::readWhole(
        folder.filePath(QString::fromLatin1(fileName)));
    if (!bytes.read)
        return failed(bytes.reason);
    return {bytes.bytes, written};
}

// What differs between the two reports: their names in the texts ("сверки", "сверка"), the files
// of their merge, and how each is written.
struct Report {
    QString of;
    QString it;
    QString databasePath;
    QString packPath;
    std::function<QByteArray()> csv;
    const char* workbookName;
    WriteInto workbook;
};

QString sheetsText(const QStringList& further)
{
    const auto name = [](const QString& sheet) { return QStringLiteral("«%1»").arg(sheet); };
    if (further.size() == 1)
        return QStringLiteral("на листе ") + name(further.first());
    if (further.size() == 2)
        return QStringLiteral("на листах %1 и %2").arg(name(further[0]), name(further[1]));
    return QStringLiteral("на листах с %1 по %2").arg(name(further.first()), name(further.last()));
}

// The lines that tell what the workbook could not hold as it stands, beside the first that
// names the file.
QString noticeOf(const Report& report, const QString& path, const Workbook::Written& written,
                 const QString& beside)
{
    QStringList lines;
    for (const QStringList& sheets : written.continued)
        lines << QStringLiteral("Лист Excel вмещает не больше 1 048 576 строк: таблица «%1» "
                                "продолжена %2.")
                     .arg(sheets.first(), sheetsText(sheets.mid(1)));
    if (written.cutTexts > 0) {
        const qint64 last = written.cutTexts % 100;
        const bool one = last % 10 == 1 && last != 11;
        lines << QStringLiteral("Ячейка Excel вмещает не больше 32 767 знаков: в книге %1 %2 "
                                "(%3на листе «%4», в ячейке %5). Полностью %6 сохранена рядом, "
                                "в файл %7.")
                     .arg(one ? QStringLiteral("обрезан") : QStringLiteral("обрезаны"),
                          Text::counted(written.cutTexts, QStringLiteral("текст"),
                                        QStringLiteral("текста"), QStringLiteral("текстов")),
                          written.cutTexts > 1 ? QStringLiteral("первый — ") : QString(),
                          written.firstCutSheet, written.firstCutCell, report.it, beside);
    }
    if (lines.isEmpty())
        return {};
    QString it = report.it;
    it[0] = it[0].toUpper();
    lines.prepend(QStringLiteral("%1 сохранена в файл %2.").arg(it, path));
    return lines.join(u'\n');
}

ReportFile::Saved saveReport(const QString& path, const Report& report)
{
    ReportFile::Saved saved;
    const auto refuse = [&](const QString& failure) {
        saved.failure = failure;
        saved.refused = true;
        return saved;
    };
    if (const QString what = ReportFile::whyNot(path, report.databasePath, report.packPath);
        !what.isEmpty())
        return refuse(QStringLiteral("Файл %1 %2 не может быть %3").arg(report.of, path, what));
    if (!ReportFile::isWorkbook(path)) {
        saved.failure = saveBytes(path, report.csv());
        return saved;
    }
    const auto [bytes, written] = workbookBytes(path, report.workbookName, report.workbook);
    if (!written.failure.isEmpty()) {
        saved.failure = written.failure;
        return saved;
    }
    // The texts that the workbook had to cut are whole in the separated values beside it, which
    // are on the disk before the workbook that refers to them.
    if (written.cutTexts > 0) {
        const QString beside = ReportFile::besidePath(path);
        if (const QString what = ReportFile::whyNot(beside, report.databasePath, report.packPath);
            !what.isEmpty())
            return refuse(QStringLiteral("Файл %1 %2 не сохранен: тексты длиннее 32 767 знаков "
                                         "не помещаются в ячейки книги, и полностью %3 "
                                         "сохраняется рядом, в файл %4, а он не может быть %5")
                              .arg(report.of, path, report.it, beside, what));
        if (const QString failed = saveBytes(beside, report.csv()); !failed.isEmpty()) {
            saved.failure = failed;
            return saved;
        }
        saved.besidePath = beside;
    }
    saved.failure = saveBytes(path, bytes);
    if (saved.written())
        saved.notice = noticeOf(report, path, written, saved.besidePath);
    return saved;
}

} // namespace

QString ReportFile::besidePath(const QString& workbookPath)
{
    const QFileInfo workbook(workbookPath);
    const QString name = workbook.completeBaseName() + QStringLiteral(".csv");
    const qsizetype folderEnd = workbookPath.size() - workbook.fileName().size();
    return workbookPath.left(folderEnd) + name;
}

ReportFile::Saved ReportFile::save(const QString& path, const Reconciliation& reconciliation)
{
    return saveReport(path,
                      {QStringLiteral("сверки"), QStringLiteral("сверка"),
                       reconciliation.databasePath, reconciliation.packPath,
                       [&] { return ReconciliationCsv::bytes(reconciliation); },
                       ReconciliationWorkbook::FileName,
                       [&](const QString& folder) {
                           return ReconciliationWorkbook::writeInto(folder, reconciliation);
                       }});
}

ReportFile::Saved ReportFile::save(const QString& path, const PackCheck& check)
{
    return saveReport(
        path,
        {QStringLiteral("проверки"), QStringLiteral("проверка"), check.databasePath, check.packPath,
         [&] { return PackCheckCsv::bytes(check); }, PackCheckWorkbook::FileName,
         [&](const QString& folder) { return PackCheckWorkbook::writeInto(folder, check); }});
}
