// The workbooks for Excel where a sheet cannot hold what they have, as a spreadsheet reads them
// back: a table of more rows than a sheet holds goes on over further sheets, each row there once
// and in order under the same header row; a text longer than a cell holds is cut with a mark, and
// the separated values beside the workbook hold it whole; what the library refuses, or a disk
// that does not take the sheets, is a failed save. The file, the command and the windows tell
// each, never a workbook cut short as a whole one.

#include "check/PackCheck.h"
#include "report/FindingsTable.h"
#include "report/PackCheckCsv.h"
#include "report/PackCheckWorkbook.h"
#include "report/Reconciliation.h"
#include "report/ReconciliationCsv.h"
#include "report/ReconciliationTables.h"
#include "report/ReconciliationWorkbook.h"
#include "report/WorkbookLimits.h"
#include "session/ReportFile.h"
#include "gui/PackCheckWindow.h"
#include "gui/ReconciliationWindow.h"
#include "demo/Fixtures.h"
#include "support/CommandRunner.h"
#include "support/PackLines.h"
#include "support/ScriptedDialogs.h"
#include "support/WorkbookReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace PackLines;
using Cell = WorkbookReader::Cell;

namespace {

QString numberOf(int person)
{
    return QStringLiteral("%1A001PB1").arg(person, 7, 10, QChar(u'0'));
}

// A reconciliation of persons numbered from 1 and changes of their months, twelve a person in
// order until there are changeRows of them, and persons of the draft that the file did not name.
Reconciliation reconciliationOf(int persons, int changeRows, int untouched)
{
    Reconciliation r;
    r.databasePath = QStringLiteral("/данные/data.db");
    r.organization = QStringLiteral("ООО \"Ромашка\"");
    r.packageName = QStringLiteral("Годовая, 2019 год");
    r.packPath = QStringLiteral("/данные/ПУ-3 2019.txt");
    r.madeAt = QDateTime(QDate(2026, 12, 17), QTime(9, 5, 41));
    for (int p = 1; p <= persons; ++p) {
        Reconciliation::Person person;
        person.insuranceNumber = numberOf(p);
        person.name = QStringLiteral("Сотрудник %1").arg(p);
        person.categoryCode = QStringLiteral("01");
        person.found = HowFound::ByNumber;
        for (int m = 1; m <= 12 && changeRows > 0; ++m, --changeRows) {
            Reconciliation::MonthChange change{m, {}, {}};
            change.after[0] = p * 100 + m;
            person.changes << change;
        }
        r.persons << person;
    }
    for (int u = 1; u <= untouched; ++u)
        r.untouched << Reconciliation::Untouched{numberOf(persons + u),
                                                 QStringLiteral("Нет в пачке %1").arg(u)};
    return r;
}

// A check of a pack file without a database, its findings on lines from 3.
PackCheck checkOf(int findings, const QString& text = QStringLiteral("фамилия пуста"))
{
    PackCheck check;
    check.packPath = QStringLiteral("/данные/ПУ-3 2019.txt");
    check.madeAt = QDateTime(QDate(2026, 12, 17), QTime(9, 5, 41));
    for (int f = 0; f < findings; ++f)
        check.findings << PackFinding{PackFinding::Severity::Warning, f + 3, numberOf(f + 1),
                                      QString(), text};
    return check;
}

// What tells one row of a table from every other: the texts of a few of its columns.
struct TableOf {
    QString sheet;
    int columns = 0;
    QList<int> key; // the columns, from 1
};

TableOf tableOf(const QString& sheet)
{
    if (sheet == u"Сотрудники")
        return {sheet, 7, {1, 2}};
    if (sheet == u"Изменения по месяцам")
        return {sheet, 3 + 2 * AmountCount, {1, 3, 5}};
    if (sheet == u"Нет в файле пачки")
        return {sheet, 2, {1, 2}};
    return {sheet, FindingsTable::ColumnCount, {2, 3}};
}

// The keys that the rows of a table should have, in order.
QStringList expectedKeys(const QString& sheet, const Reconciliation& r, const PackCheck& check)
{
    QStringList keys;
    if (sheet == u"Сотрудники") {
        for (const Reconciliation::Person& person : r.persons)
            keys << person.insuranceNumber + u'|' + person.name;
    } else if (sheet == u"Изменения по месяцам") {
        for (const Reconciliation::Person& person : r.persons) {
            for (const Reconciliation::MonthChange& change : person.changes)
                keys << person.insuranceNumber + u'|' + QString::number(change.month) + u'|'
                        + QString::number(change.after[0]);
        }
    } else if (sheet == u"Нет в файле пачки") {
        for (const Reconciliation::Untouched& person : r.untouched)
            keys << person.insuranceNumber + u'|' + person.name;
    } else {
        for (const PackFinding& finding : check.findings)
            keys << QString::number(finding.line) + u'|' + finding.insuranceNumber;
    }
    return keys;
}

// A table as a workbook holds it: its sheets in order, each with its header row (where it
// stands, whether each title is bold, the frozen rows, the filter, the columns' widths), and the
// keys of its rows from all of them.
struct TableRead {
    struct Sheet {
        QString name;
        int headerRow = 0; // from 1; 0 when there is none
        QStringList titles;
        bool bold = true;
        int frozenRows = 0;
        QString autoFilter;
        QMap<int, double> widths;
        int lastRow = 0;
        int rows = 0; // under the header row
    };
    QList<Sheet> sheets;
    QStringList keys;
};

// Reads the table whose first sheet is first, its header row the one whose first cell is
// firstTitle, row by row as they come (a sheet may hold a million).
TableRead readTable(const QString& path, const TableOf& table, const QString& firstTitle,
                    QString& error)
{
    TableRead read;
    QHash<QString, int> sheetAt;
    const auto isPart = [&](const QString& sheet) {
        return sheet == table.sheet
            || (sheet.startsWith(table.sheet.left(24) + u' ') && sheet.endsWith(u')'));
    };
    const WorkbookReader book(path, [&](const QString& sheet, int row, const QList<Cell>& cells) {
        if (!isPart(sheet))
            return;
        if (!sheetAt.contains(sheet)) {
            sheetAt.insert(sheet, int(read.sheets.size()));
            TableRead::Sheet tableSheet;
            tableSheet.name = sheet;
            read.sheets.append(tableSheet);
        }
        TableRead::Sheet& tableSheet = read.sheets[sheetAt.value(sheet)];
        tableSheet.lastRow = row;
        if (tableSheet.headerRow == 0) {
            if (cells.isEmpty() || cells[0].value != firstTitle)
                return;
            tableSheet.headerRow = row;
            for (const Cell& cell : cells) {
                tableSheet.titles << cell.value;
                tableSheet.bold = tableSheet.bold && cell.bold;
            }
            return;
        }
        QStringList key;
        for (const int column : table.key)
            key << cells.value(column - 1).value;
        read.keys << key.join(u'|');
        ++tableSheet.rows;
    });
    error = book.error();
    for (TableRead::Sheet& tableSheet : read.sheets) {
        const WorkbookReader::Sheet sheet = book.sheet(tableSheet.name);
        tableSheet.frozenRows = sheet.frozenRows;
        tableSheet.autoFilter = sheet.autoFilter;
        tableSheet.widths = sheet.widths;
    }
    // The sheets in the workbook's order.
    QList<TableRead::Sheet> ordered;
    for (const QString& name : book.sheetNames()) {
        if (sheetAt.contains(name))
            ordered << read.sheets[sheetAt.value(name)];
    }
    read.sheets = ordered;
    return read;
}

} // namespace

class TestWorkbook : public QObject
{
    Q_OBJECT
private slots:
    void tablesGoOnOverFurtherSheets_data();
    void tablesGoOnOverFurtherSheets();
    void findingsBeyondASheetOfExcel();
    void sheetNamesStayWithinExcelsLimit_data();
    void sheetNamesStayWithinExcelsLimit();
    void textsLongerThanACellAreCut_data();
    void textsLongerThanACellAreCut();
    void commandTellsWhatTheWorkbookCouldNotHold_data();
    void commandTellsWhatTheWorkbookCouldNotHold();
    void windowsTellWhatTheWorkbookCouldNotHold();
    void besideFileIsNeverAFileOfTheMerge();
    void refusalOfTheLibraryIsAFailedSave_data();
    void refusalOfTheLibraryIsAFailedSave();
};

// Each table that grows with the pack, on a sheet of a few rows (the test's own limit): a sheet
// full to its last row stands alone; one row more goes on to a sheet of its own, and so on, each
// headed by the same row, frozen, filtering to its last row, its columns as wide; every row
// once, in order. The check's first sheet has its heading above the table.
void TestWorkbook::tablesGoOnOverFurtherSheets_data()
{
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QStringList>("sheets");

    // A sheet of 100 rows: the header and 99 below it.
    const QStringList persons{"Сотрудники", "Сотрудники (2)"};
    QTest::newRow("persons filling their sheet") << "Сотрудники" << 99 << QStringList{persons[0]};
    QTest::newRow("persons one over") << "Сотрудники" << 100 << persons;
    QTest::newRow("month changes over three sheets")
        << "Изменения по месяцам" << 99 * 2 + 5
        << QStringList{"Изменения по месяцам", "Изменения по месяцам (2)",
                       "Изменения по месяцам (3)"};
    QTest::newRow("month changes one over")
        << "Изменения по месяцам" << 100
        << QStringList{"Изменения по месяцам", "Изменения по месяцам (2)"};
    QTest::newRow("persons not in the pack file one over")
        << "Нет в файле пачки" << 100 << QStringList{"Нет в файле пачки", "Нет в файле пачки (2)"};
    QTest::newRow("findings under the heading")
        << "Проверка" << 99 * 2 << QStringList{"Проверка", "Проверка (2)", "Проверка (3)"};
}

void TestWorkbook::tablesGoOnOverFurtherSheets()
{
    QFETCH(QString, sheet);
    QFETCH(int, rows);
    QFETCH(QStringList, sheets);
    constexpr int RowsPerSheet = 100;
    const bool check = sheet == u"Проверка";
    const Reconciliation r = reconciliationOf(sheet == u"Сотрудники" ? rows : (rows + 11) / 12,
                                              sheet == u"Изменения по месяцам" ? rows : 0,
                                              sheet == u"Нет в файле пачки" ? rows : 0);
    const PackCheck findings = checkOf(check ? rows : 0);
    QTemporaryDir dir;
    const Workbook::Written written = check
        ? PackCheckWorkbook::writeInto(dir.path(), findings, RowsPerSheet)
        : ReconciliationWorkbook::writeInto(dir.path(), r, RowsPerSheet);
    QCOMPARE(written.failure, QString());
    QCOMPARE(written.continued,
             sheets.size() > 1 ? QList<QStringList>{sheets} : QList<QStringList>());

    const TableOf table = tableOf(sheet);
    const QString firstTitle = check ? FindingsTable::title(FindingsTable::SeverityColumn)
                                     : PersonsTable::title(PersonsTable::InsuranceNumber, r);
    QString error;
    const QString path = dir.filePath(check ? PackCheckWorkbook::FileName
                                            : ReconciliationWorkbook::FileName);
    const TableRead read = readTable(path, table, firstTitle, error);
    QCOMPARE(error, QString());
    QStringList names;
    for (const TableRead::Sheet& tableSheet : read.sheets)
        names << tableSheet.name;
    QCOMPARE(names, sheets);
    QCOMPARE(read.keys, expectedKeys(sheet, r, findings));

    const TableRead::Sheet& first = read.sheets.first();
    QCOMPARE(first.titles.size(), table.columns);
    for (const TableRead::Sheet& tableSheet : read.sheets) {
        const QByteArray where = tableSheet.name.toUtf8();
        QCOMPARE(tableSheet.titles, first.titles);
        QVERIFY2(tableSheet.bold, where.constData());
        QVERIFY2(tableSheet.headerRow == (&tableSheet == &first ? first.headerRow : 1),
                 where.constData());
        QVERIFY2(tableSheet.frozenRows == tableSheet.headerRow, where.constData());
        QCOMPARE(tableSheet.autoFilter,
                 QStringLiteral("A%1:%2%3")
                     .arg(tableSheet.headerRow)
                     .arg(QChar(u'A' + table.columns - 1))
                     .arg(tableSheet.lastRow));
        QCOMPARE(tableSheet.widths, first.widths);
        // Every sheet but the last full to its last row.
        if (&tableSheet != &read.sheets.last())
            QVERIFY2(tableSheet.lastRow == RowsPerSheet, where.constData());
    }
}

// More findings than a sheet of Excel holds (a record not marked outgoing a line), saved by the
// check's window: the sheet «Проверка» is full to its row 1,048,576 and the rest are on «Проверка
// (2)» under the same header row; each finding once and in order, nothing beside the workbook.
// The box after saving says that the table goes on.
void TestWorkbook::findingsBeyondASheetOfExcel()
{
    constexpr int Findings = Workbook::SheetRows + 1;
    PackCheck check = checkOf(0);
    check.findings.reserve(Findings);
    const QString note = QStringLiteral("запись не отмечена как исходящая (И): объединение "
                                        "пропустит ее вместе с ее строками");
    for (int f = 0; f < Findings; ++f)
        check.findings << PackFinding{PackFinding::Severity::Note, f + 3, {}, {}, note};
    QTemporaryDir dir;
    const QString report = QDir::toNativeSeparators(dir.filePath("проверка.xlsx"));
    {
        ScriptedDialogs dialogs;
        PackCheckWindow window(std::move(check), dialogs);
        dialogs.expectWarningBox();
        QVERIFY(window.saveTo(report));
        QVERIFY(dialogs.scriptDone());
        QCOMPARE(dialogs.shown.last(),
                 QStringLiteral("WarningBox: Проверка файла пачки: Проверка сохранена в файл "
                                "%1.\nЛист Excel вмещает не больше 1 048 576 строк: таблица "
                                "«Проверка» продолжена на листе «Проверка (2)».")
                     .arg(report));
    }
    QVERIFY(!QFileInfo::exists(QDir(dir.path()).filePath("проверка.csv")));

    QString error;
    const TableRead read = readTable(report, tableOf("Проверка"),
                                     FindingsTable::title(FindingsTable::SeverityColumn), error);
    QCOMPARE(error, QString());
    QCOMPARE(read.sheets.size(), 2);
    const TableRead::Sheet& first = read.sheets[0];
    const TableRead::Sheet& second = read.sheets[1];
    QCOMPARE(first.name, QStringLiteral("Проверка"));
    QCOMPARE(first.lastRow, Workbook::SheetRows);
    QCOMPARE(first.autoFilter,
             QStringLiteral("A%1:E%2").arg(first.headerRow).arg(Workbook::SheetRows));
    QCOMPARE(second.name, QStringLiteral("Проверка (2)"));
    QCOMPARE(second.headerRow, 1);
    QCOMPARE(second.titles, first.titles);
    QVERIFY(second.bold);
    QCOMPARE(second.frozenRows, 1);
    QCOMPARE(second.autoFilter, QStringLiteral("A1:E%1").arg(second.lastRow));
    QCOMPARE(second.widths, first.widths);
    QCOMPARE(first.rows + second.rows, Findings);
    QCOMPARE(read.keys.size(), Findings);
    for (int f = 0; f < Findings; ++f) {
        if (read.keys[f] != QStringLiteral("%1|").arg(f + 3))
            QFAIL(qPrintable(QStringLiteral("finding %1 read as %2").arg(f).arg(read.keys[f])));
    }
}

// A table's further sheets are named after its first with their number, never longer than the
// 31 characters a sheet's name may have, and the library takes each.
void TestWorkbook::sheetNamesStayWithinExcelsLimit_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("expected");

    QTest::newRow("short") << "Изменения по месяцам" << 2 << "Изменения по месяцам (2)";
    QTest::newRow("as long as a name may be, then its number")
        << "Изменения по месяцам за 2019 год" << 12 << "Изменения по месяцам за 20 (12)";
    QTest::newRow("a character beyond U+FFFF where it is cut")
        << QStringLiteral("Изменения по месяцам 2019 🙂 год") << 2
        << QStringLiteral("Изменения по месяцам 2019  (2)");
}

void TestWorkbook::sheetNamesStayWithinExcelsLimit()
{
    QFETCH(QString, name);
    QFETCH(int, number);
    QFETCH(QString, expected);
    const QString continued = Workbook::continuedName(name, number);
    QCOMPARE(continued, expected);
    QVERIFY(continued.size() <= 31);
}

// A text longer than a cell of Excel holds (a name of a pack file's record, a check's sentence)
// is cut with a mark where it ends, and the separated values beside the workbook hold it whole;
// the save says how many were cut and where the first is. A text as long as a cell holds is
// kept whole, with nothing beside it.
void TestWorkbook::textsLongerThanACellAreCut_data()
{
    QTest::addColumn<bool>("check");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("withChanges"); // the person's name on «Изменения по месяцам» too
    QTest::addColumn<QString>("shown"); // in the first cell it stands in
    QTest::addColumn<QString>("told");  // the notice's lines after the first

    const int kept = Workbook::CellCharacters - int(Workbook::CutMark.size());
    const QString full(Workbook::CellCharacters, u'Ж');
    const QString longer = full + u'Ж';
    QTest::newRow("a name as long as a cell holds") << false << full << true << full << QString();
    QTest::newRow("a name one character longer")
        << false << longer << false << QString(kept, u'Ж') + Workbook::CutMark
        << "Ячейка Excel вмещает не больше 32 767 знаков: в книге обрезан 1 текст (на листе "
           "«Сотрудники», в ячейке B2). Полностью сверка сохранена рядом, в файл %1.";
    QTest::newRow("a name on two sheets")
        << false << longer << true << QString(kept, u'Ж') + Workbook::CutMark
        << "Ячейка Excel вмещает не больше 32 767 знаков: в книге обрезаны 2 текста (первый — на "
           "листе «Сотрудники», в ячейке B2). Полностью сверка сохранена рядом, в файл %1.";
    // The cut would fall between the two halves of a character beyond U+FFFF: it goes whole.
    const QString smiles = QString(kept - 1, u'Ж') + QStringLiteral("🙂🙂🙂");
    QTest::newRow("a character beyond U+FFFF at the cut")
        << false << smiles + QString(Workbook::CellCharacters, u'Ж') << false
        << QString(kept - 1, u'Ж') + Workbook::CutMark
        << "Ячейка Excel вмещает не больше 32 767 знаков: в книге обрезан 1 текст (на листе "
           "«Сотрудники», в ячейке B2). Полностью сверка сохранена рядом, в файл %1.";
    QTest::newRow("a check's sentence")
        << true << longer << false << QString(kept, u'Ж') + Workbook::CutMark
        << "Ячейка Excel вмещает не больше 32 767 знаков: в книге обрезан 1 текст (на листе "
           "«Проверка», в ячейке E8). Полностью проверка сохранена рядом, в файл %1.";
}

void TestWorkbook::textsLongerThanACellAreCut()
{
    QFETCH(bool, check);
    QFETCH(QString, text);
    QFETCH(bool, withChanges);
    QFETCH(QString, shown);
    QFETCH(QString, told);
    QTemporaryDir dir;
    const QString path = QDir::toNativeSeparators(dir.filePath("отчет 2019.xlsx"));
    const QString beside = QDir::toNativeSeparators(dir.filePath("отчет 2019.csv"));
    Reconciliation r = reconciliationOf(2, withChanges ? 1 : 0, 0);
    r.persons[0].name = text;
    const PackCheck findings = checkOf(1, text);
    const ReportFile::Saved saved = check ? ReportFile::save(path, findings)
                                          : ReportFile::save(path, r);
    QCOMPARE(saved.failure, QString());
    const bool cut = !told.isEmpty();
    QCOMPARE(saved.notice,
             cut ? QStringLiteral("%1 сохранена в файл %2.\n")
                         .arg(check ? QStringLiteral("Проверка") : QStringLiteral("Сверка"), path)
                     + told.arg(beside)
                 : QString());
    QCOMPARE(saved.besidePath, cut ? beside : QString());
    QCOMPARE(QFileInfo::exists(beside), cut);
    if (cut)
        QCOMPARE(Fixtures::readBytes(beside),
                 check ? PackCheckCsv::bytes(findings) : ReconciliationCsv::bytes(r));

    const WorkbookReader book(path);
    QCOMPARE(book.error(), QString());
    const WorkbookReader::Sheet sheet = book.sheet(check ? "Проверка" : "Сотрудники");
    const QString where = check ? QStringLiteral("E8") : QStringLiteral("B2");
    QCOMPARE(sheet.cell(where).value.size(), shown.size());
    QVERIFY(sheet.cell(where).value == shown);
    QCOMPARE(sheet.cell(check ? "B8" : "B3").value,
             check ? QStringLiteral("3") : QStringLiteral("Сотрудник 2"));
    if (withChanges)
        QVERIFY(book.sheet("Изменения по месяцам").cell("B2").value == shown);
}

// The command tells what its workbook could not hold as it stands on stderr and among the JSON
// result's warnings, beside the report it names; the merge holds and the check ends as its
// findings say.
void TestWorkbook::commandTellsWhatTheWorkbookCouldNotHold_data()
{
    QTest::addColumn<bool>("check");
    QTest::addColumn<QString>("told"); // %1 the workbook, %2 the separated values beside it

    QTest::newRow("a merge's reconciliation")
        << false
        << "Сверка сохранена в файл %1.\nЯчейка Excel вмещает не больше 32 767 знаков: в книге "
           "обрезаны 2 текста (первый — на листе «Сотрудники», в ячейке B6). Полностью сверка "
           "сохранена рядом, в файл %2.";
    // The name in the finding of the person to be created and in the one of its length.
    QTest::newRow("a check") << true
                             << "Проверка сохранена в файл %1.\nЯчейка Excel вмещает не больше "
                                "32 767 знаков: в книге обрезаны 2 текста (первый — на листе "
                                "«Проверка», в ячейке D11). Полностью проверка сохранена рядом, в "
                                "файл %2.";
}

void TestWorkbook::commandTellsWhatTheWorkbookCouldNotHold()
{
    QFETCH(bool, check);
    QFETCH(QString, told);
    QTemporaryDir dir;
    const QString db = QDir::toNativeSeparators(dir.filePath("data.db"));
    Fixtures::createDatabase(db);
    // A new person whose last name no cell holds, with a month.
    QStringList lines = Fixtures::demoPackLines();
    lines << person("8030387F006PB9", QString(40000, u'Щ'), "Олег", "Игоревич") << month(1);
    const QString packPath = QDir::toNativeSeparators(dir.filePath("pack.txt"));
    Fixtures::writePack(packPath, lines);
    const QString report = QDir::toNativeSeparators(dir.filePath("отчет.xlsx"));
    const QString beside = QDir::toNativeSeparators(dir.filePath("отчет.csv"));
    const QStringList arguments = check ? QStringList{"--check"}
                                        : QStringList{"--db", db, "--yes", "--dry-run"};
    const CommandRun run
        = CommandRunner(dir.path())
              .run(arguments + QStringList{"--pack", packPath, "--report", report, "--json"});
    QCOMPARE(run.status, 0);
    const QString notice = told.arg(report, beside);
    QVERIFY2(run.err.contains(notice), qPrintable(run.err));
    QCOMPARE(run.json()["warnings"].toArray(), QJsonArray{notice});
    QCOMPARE(run.json()["report"].toString(), report);
    QVERIFY(Fixtures::readBytes(beside).contains(QString(40000, u'Щ').toUtf8()));
    QCOMPARE(WorkbookReader(report).error(), QString());
}

// The windows' «Сохранить…» tells it in a box after saving, captioned as the window.
void TestWorkbook::windowsTellWhatTheWorkbookCouldNotHold()
{
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    Reconciliation r = reconciliationOf(1, 0, 0);
    r.persons[0].name = QString(40000, u'Щ');
    const QString path = QDir::toNativeSeparators(dir.filePath("сверка.xlsx"));
    ReconciliationWindow reconciliation(r, dialogs);
    dialogs.expectWarningBox();
    QVERIFY(reconciliation.saveTo(path));
    QVERIFY(dialogs.scriptDone());
    QCOMPARE(dialogs.shown.last(),
             QStringLiteral("WarningBox: Сверка: Сверка сохранена в файл %1.\nЯчейка Excel "
                            "вмещает не больше 32 767 знаков: в книге обрезан 1 текст (на листе "
                            "«Сотрудники», в ячейке B2). Полностью сверка сохранена рядом, в файл "
                            "%2.")
                 .arg(path, QDir::toNativeSeparators(dir.filePath("сверка.csv"))));

    const QString checkPath = QDir::toNativeSeparators(dir.filePath("проверка.xlsx"));
    PackCheckWindow checkWindow(checkOf(1, QString(40000, u'Щ')), dialogs);
    dialogs.expectWarningBox();
    QVERIFY(checkWindow.saveTo(checkPath));
    QVERIFY(dialogs.scriptDone());
    QCOMPARE(dialogs.shown.last(),
             QStringLiteral("WarningBox: Проверка файла пачки: Проверка сохранена в файл %1.\n"
                            "Ячейка Excel вмещает не больше 32 767 знаков: в книге обрезан 1 "
                            "текст (на листе «Проверка», в ячейке E8). Полностью проверка "
                            "сохранена рядом, в файл %2.")
                 .arg(checkPath, QDir::toNativeSeparators(dir.filePath("проверка.csv"))));
}

// The separated values beside a workbook take no file of the merge: a workbook named after the
// pack file "pack.csv" is not written at all, and the window asks for another name.
void TestWorkbook::besideFileIsNeverAFileOfTheMerge()
{
    QTemporaryDir dir;
    const QString pack = QDir::toNativeSeparators(dir.filePath("pack.csv"));
    Fixtures::writeBytes(pack, "the pack file\r\n");
    Reconciliation r = reconciliationOf(1, 0, 0);
    r.packPath = pack;
    r.persons[0].name = QString(40000, u'Щ');
    const QString path = QDir::toNativeSeparators(dir.filePath("pack.xlsx"));
    ScriptedDialogs dialogs;
    ReconciliationWindow window(r, dialogs);
    dialogs.expectWarningBox();
    QVERIFY(!window.saveTo(path));
    QVERIFY(dialogs.scriptDone());
    QCOMPARE(dialogs.shown.last(),
             QStringLiteral("WarningBox: Сверка: Файл сверки %1 не сохранен: тексты длиннее 32 767 "
                            "знаков не помещаются в ячейки книги, и полностью сверка сохраняется "
                            "рядом, в файл %2, а он не может быть файлом пачки.\nСохраните сверку "
                            "под другим именем.")
                 .arg(path, pack));
    QCOMPARE(Fixtures::readBytes(pack), QByteArray("the pack file\r\n"));
    QVERIFY(!QFileInfo::exists(path));
}

// What the library refuses fails the workbook with its words: here the file of the workbook
// itself, in a folder that is gone or where a file stands.
void TestWorkbook::refusalOfTheLibraryIsAFailedSave_data()
{
    QTest::addColumn<bool>("check");
    QTest::addColumn<QString>("folder");

    QTest::newRow("a reconciliation into a folder that is gone") << false << "gone";
    QTest::newRow("a check into a file") << true << "file";
}

void TestWorkbook::refusalOfTheLibraryIsAFailedSave()
{
    QFETCH(bool, check);
    QFETCH(QString, folder);
    QTemporaryDir dir;
    Fixtures::writeBytes(dir.filePath("file"), "a file\n");
    const QString into = dir.filePath(folder);
    const Workbook::Written written = check
        ? PackCheckWorkbook::writeInto(into, checkOf(1))
        : ReconciliationWorkbook::writeInto(into, reconciliationOf(1, 1, 1));
    QCOMPARE(written.failure,
             QStringLiteral("Error creating output xlsx file. Usually a permissions error."));
}

QTEST_MAIN(TestWorkbook)
#include "test_workbook.moc"
