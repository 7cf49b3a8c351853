// The reconciliation's file as the session saves it (ReportFile::save): a workbook read back as a
// spreadsheet reads it, whatever the temporary folder that it is written in first.

#include "session/ReportFile.h"
#include "support/ReconciliationSample.h"
#include "support/WorkbookReader.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#ifdef _WIN32
#include <string>
#include <windows.h>
#endif

class TestReportFile : public QObject
{
    Q_OBJECT
private slots:
    void workbookReadsBack();
    void workbookWhateverTheTemporaryFolder_data();
    void workbookWhateverTheTemporaryFolder();
};

// The workbook as a spreadsheet reads it: its four sheets, the amounts as numbers in the group
// format, the codes and month ranges as texts, the header rows frozen and filtering.
void TestReportFile::workbookReadsBack()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("сверка 2019.xlsx"));
    const Reconciliation r = sample();
    QCOMPARE(ReportFile::save(path, r).failure, QString());
    const WorkbookReader book(path);
    QCOMPARE(book.error(), QString());
    QCOMPARE(book.sheetNames(),
             (QStringList{"Итоги", "Сотрудники", "Изменения по месяцам", "Нет в файле пачки"}));

    const WorkbookReader::Sheet totals = book.sheet("Итоги");
    QVERIFY(totals.cell("A1").bold);
    QCOMPARE(totals.row(1, 2), (QStringList{"Сверка", ""}));
    QCOMPARE(totals.row(2, 2), (QStringList{"Файл базы данных", "C:\\Данные\\dpu.db"}));
    QCOMPARE(totals.row(6, 2), (QStringList{"Дата и время", "17.12.2026 09:05"}));
    QCOMPARE(totals.row(8, 7),
             (QStringList{"Месяц", "Показатель", "До объединения", "После", "Разница",
                          "В файле пачки", "После − в файле пачки"}));
    QCOMPARE(totals.frozenRows, 8);
    QCOMPARE(totals.autoFilter, QStringLiteral("A8:G99"));
    // January's payments, then May's, whose sum of binary fractions is the cents it shows.
    QCOMPARE(totals.row(9, 7),
             (QStringList{"1", "Сумма выплат", "100", "1500.5", "1400.5", "1500.5", "0"}));
    QCOMPARE(totals.cell("G13").value, QStringLiteral("0.3"));
    QCOMPARE(totals.cell("A21").value, QStringLiteral("Год"));
    QVERIFY(!totals.cell("A21").isNumber);
    for (const char* cell : {"A9", "C9", "D9", "E9", "F9", "G9", "G99"})
        QVERIFY2(totals.cell(cell).isNumber, qPrintable(cell));
    for (const char* cell : {"C9", "G99"})
        QCOMPARE(totals.cell(cell).format, QStringLiteral("#,##0.00"));
    QVERIFY(totals.widths.value(2) >= QStringLiteral("Уплачено взносов плательщиком").size());

    const WorkbookReader::Sheet persons = book.sheet("Сотрудники");
    QCOMPARE(persons.row(2, 7),
             (QStringList{"3120379A001PB0", "Иванов Иван Иванович", "01", "найден по номеру",
                          "1-3, 5", "4", "2"}));
    for (const char* cell : {"C2", "E2", "F2", "E3"})
        QVERIFY2(!persons.cell(cell).isNumber, qPrintable(cell));
    QCOMPARE(persons.cell("E3").value, QStringLiteral("1-12"));
    QVERIFY(persons.cell("G2").isNumber);
    QCOMPARE(persons.frozenRows, 1);
    QCOMPARE(persons.autoFilter, QStringLiteral("A1:G4"));
    QVERIFY(persons.widths.value(2) >= QStringLiteral("ООО \"Ромашка\"; филиал").size());

    const WorkbookReader::Sheet changes = book.sheet("Изменения по месяцам");
    QCOMPARE(changes.row(2, 5),
             (QStringList{"3120379A001PB0", "Иванов Иван Иванович", "1", "100", "1500.5"}));
    QCOMPARE(changes.cell("E2").format, QStringLiteral("#,##0.00"));
    QCOMPARE(changes.rowCount, 2);
    QCOMPARE(book.sheet("Нет в файле пачки").row(2, 2),
             (QStringList{"4050681В002РВ7", "Петрова Мария"}));

    Reconciliation trial = r;
    trial.trial = true;
    QCOMPARE(ReportFile::save(path, trial).failure, QString());
    const WorkbookReader::Sheet trialTotals = WorkbookReader(path).sheet("Итоги");
    QCOMPARE(trialTotals.row(7, 2),
             (QStringList{"Пробный запуск", "изменения не сохранены в базе данных"}));
    QCOMPARE(trialTotals.frozenRows, 9);
}

// The library of the workbook opens its files by narrow paths; wherever the temporary folder is,
// letters of the ANSI code page or not (a Windows user's name may have any), the workbook is
// written and its temporary files go with the folder made for them.
void TestReportFile::workbookWhateverTheTemporaryFolder_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("Cyrillic") << QStringLiteral("Временные файлы");
    QTest::newRow("Greek, not in Windows-1251") << QStringLiteral("Προσωρινά");
}

void TestReportFile::workbookWhateverTheTemporaryFolder()
{
    QFETCH(QString, name);
    QTemporaryDir dir;
    const QString temp = QDir::toNativeSeparators(dir.filePath(name));
    QVERIFY(QDir().mkpath(temp));
#ifdef _WIN32
    const wchar_t* variable = L"TMP";
    std::wstring before(MAX_PATH, L'\0');
    before.resize(GetEnvironmentVariableW(variable, before.data(), MAX_PATH));
    SetEnvironmentVariableW(variable, temp.toStdWString().c_str());
    const auto restore = qScopeGuard([&] { SetEnvironmentVariableW(variable, before.c_str()); });
#else
    const QByteArray before = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temp));
    const auto restore = qScopeGuard([&] { qputenv("TMPDIR", before); });
#endif
    QCOMPARE(QDir::toNativeSeparators(QDir::tempPath()), temp);
    const QString path = dir.filePath(name + QStringLiteral(".xlsx"));
    QCOMPARE(ReportFile::save(path, sample()).failure, QString());
    QCOMPARE(WorkbookReader(path).sheetNames().size(), 4);
    QVERIFY(QDir(temp).isEmpty());
}

QTEST_GUILESS_MAIN(TestReportFile)
#include "test_reportfile.moc"
