// The reconciliation: its figures against the rows as plain SQL sums them, its file as a
// spreadsheet reads it back, and its window.

#include "core/Failure.h"
#include "core/Wording.h"
#include "db/Connection.h"
#include "db/Schema.h"
#include "report/CsvWriter.h"
#include "report/Reconciliation.h"
#include "report/ReconciliationCsv.h"
#include "report/ReconciliationTables.h"
#include "session/MergeSession.h"
#include "session/ReportFile.h"
#include "gui/ReconciliationWindow.h"
#include "demo/Fixtures.h"
#include "support/CommandRunner.h"
#include "support/DraftSession.h"
#include "support/PackLines.h"
#include "support/ScriptedDialogs.h"
#include "support/SessionFiles.h"
#include "support/TabWalk.h"
#include "support/WorkbookReader.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#ifdef _WIN32
#include <string>
#include <windows.h>
#endif

using namespace PackLines;

namespace {

// A merge of a pack file into draft pack 1 of the demo database, chosen as the user chooses it.
// A name question is answered with confirmation; with no months kept, the warning with Yes.
struct DraftMerge : DraftSession {
    QList<QStringList> totalsBefore; // of the file as it was, by plain SQL

    explicit DraftMerge(const QStringList& lines, const QString& sql = QString())
        : DraftSession(lines, sql)
        , totalsBefore(totals(rows(totalsSql())))
    { }

    Outcome run(int keep, bool trial = false, Answer confirmation = Answer::None)
    {
        return merge(keep, ExperienceMode::Replace, trial,
                     confirmation != Answer::None ? std::optional<Answer>(confirmation)
                                                  : std::nullopt);
    }

    // The month totals of draft pack 1 as plain SQL sums the rows of its persons, a line a
    // month with the amounts as the reconciliation shows them.
    static QString totalsSql()
    {
        QStringList sums;
        for (const QLatin1String column : Schema::Payment::Amounts)
            sums << QStringLiteral("total(%1)").arg(column);
        return "select month, " + sums.join(", ")
            + " from third_pu_payments where third_pu_id in"
              " (select id from third_pu where package_id = 1) group by month order by month";
    }
    static QList<QStringList> totals(const QStringList& rows)
    {
        QList<QStringList> result;
        for (const QString& row : rows) {
            QStringList cells = row.split(u'|');
            for (qsizetype c = 1; c < cells.size(); ++c)
                cells[c] = Wording::amountText(cells[c].toDouble());
            result << cells;
        }
        return result;
    }
    QList<QStringList> totalsNow() { return totals(rows(totalsSql())); }
    static QList<QStringList> shown(const MonthAmounts& amounts)
    {
        QList<QStringList> result;
        for (int m = 0; m < 12; ++m) {
            QStringList cells{QString::number(m + 1)};
            for (const double amount : amounts[size_t(m)])
                cells << Wording::amountText(amount);
            result << cells;
        }
        return result;
    }
};

// The file as a spreadsheet reads it: the byte-order mark, then lines of fields divided by ";",
// a field in quotes when it holds a divider, a quote or a line break.
QList<QStringList> readCsv(const QByteArray& bytes)
{
    if (!bytes.startsWith("\xEF\xBB\xBF"))
        return {};
    const QString text = QString::fromUtf8(bytes.mid(3));
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                field += c;
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u';') {
            row << field;
            field.clear();
        } else if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            row << field;
            rows << row;
            row.clear();
            field.clear();
            ++i;
        } else {
            field += c;
        }
    }
    return rows;
}

// The rows of the file from the one after the line that names a table to the next empty one.
QList<QStringList> table(const QList<QStringList>& rows, const QString& name)
{
    QList<QStringList> found;
    bool in = false;
    for (const QStringList& row : rows) {
        if (!in) {
            in = row == QStringList{name};
            continue;
        }
        if (row == QStringList{QString()})
            break;
        found << row;
    }
    return found;
}

double number(const QString& text)
{
    bool ok = false;
    const double value = QString(text).replace(u',', u'.').toDouble(&ok);
    return ok ? value : qQNaN();
}

// The file from its first table on: without the header lines, which name the database and the
// time.
QByteArray tables(const QByteArray& csv)
{
    return csv.mid(csv.indexOf("\r\n\r\n"));
}

// A reconciliation of every kind of row, with texts that a file must quote.
Reconciliation sample()
{
    Reconciliation r;
    r.replacesExperience = true;
    r.databasePath = QStringLiteral("C:\\Данные\\dpu.db");
    r.organization = QStringLiteral("ООО \"Ромашка\"");
    r.packageName = QStringLiteral("Годовая, 2019 год");
    r.packPath = QStringLiteral("C:\\Данные\\ПУ-3 2019.txt");
    r.madeAt = QDateTime(QDate(2026, 12, 17), QTime(9, 5, 41));
    r.before[0] = {100.0, 0, 1.04, 28, 6, 1, 34};
    r.after[0] = {1500.5, 0, 15.0, 420, 90, 15, 510};
    r.pack[0] = {1500.5, 0, 15.0, 420, 90, 15, 510};
    r.before[4][0] = 0.1 + 0.2; // a sum of binary fractions
    r.after[4][0] = 0.3;
    r.pack[11][6] = -12.25;
    Reconciliation::Person ivanov{"3120379A001PB0",
                                  "Иванов Иван Иванович",
                                  "01",
                                  HowFound::ByNumber,
                                  {1, 2, 3, 5},
                                  {4},
                                  2,
                                  {}};
    ivanov.changes << Reconciliation::MonthChange{1, r.before[0], r.after[0]};
    r.persons << ivanov
              << Reconciliation::Person{"",
                                        "ООО \"Ромашка\"; филиал",
                                        "02",
                                        HowFound::Created,
                                        {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
                                        {},
                                        0,
                                        {}}
              << Reconciliation::Person{
                     "5111290C003PB8", "Сидоров Пётр", "", HowFound::Skipped, {}, {}, 0, {}};
    r.untouched << Reconciliation::Untouched{"4050681В002РВ7", "Петрова Мария"};
    return r;
}

} // namespace

class TestReconciliation : public QObject
{
    Q_OBJECT
private slots:
    void totalsAreWhatTheRowsAddUpTo_data();
    void totalsAreWhatTheRowsAddUpTo();
    void personsTellWhatBecameOfEachRecord();
    void changesAreWhatTheRowsHold_data();
    void changesAreWhatTheRowsHold();
    void trialRunGivesWhatTheRealRunDoes();
    void stoppedMergeGivesNone();
    void commandWritesTheReport();
    void commandWritesNoReportOverItsFiles_data();
    void commandWritesNoReportOverItsFiles();
    void windowSavesNoReportOverTheMergesFiles_data();
    void windowSavesNoReportOverTheMergesFiles();
    void amountTexts_data();
    void amountTexts();
    void fieldTexts_data();
    void fieldTexts();
    void fileReadsBackWithTheSameFigures();
    void largeFileKeepsItsPersonsInOrder();
    void workbookReadsBack();
    void workbookWhateverTheTemporaryFolder_data();
    void workbookWhateverTheTemporaryFolder();
    void windowShowsAndFilters();
    void windowKeyboard();
    void windowPlacedBesideTheMainOne();
    void windowSavesBesideThePack();
    void windowTellsWhyItCouldNotSave();
};

// Before and after are what the draft pack's rows add up to, by month, at those times, whether
// the merge knows every row it writes or a month has several rows or a trigger writes rows of
// its own; the pack file's totals are its month lines, kept months included.
void TestReconciliation::totalsAreWhatTheRowsAddUpTo_data()
{
    QTest::addColumn<QString>("sql");
    QTest::newRow("a row a month") << QString();
    QTest::newRow("two rows of a month")
        << "insert into third_pu_payments (third_pu_id, third_pu_original_id, month,"
           " payment_sum, ins_paid_contrib_payer) values (1, 1, 5, 7, 3)";
    QTest::newRow("a trigger") << "create table audit (n integer);"
                                  " create trigger written after update on third_pu_payments"
                                  " begin insert into audit values (new.id); end;";
}

void TestReconciliation::totalsAreWhatTheRowsAddUpTo()
{
    QFETCH(QString, sql);
    QStringList lines{Ivanov};
    for (int m = 1; m <= 12; ++m)
        lines << month(m, QString::number(1000 + m) + ",25");
    lines << person("8030387F006PB5", "Новиков", "Олег", "Игоревич") << month(2, "22")
          << month(3, "33") << person("5111290C003PB8", "Сидоров", "Пётр", "Павлович", "02", "К")
          << month(4, "44");
    DraftMerge merge(pack(lines), sql);
    QCOMPARE(merge.run(3), Outcome::Done);
    const Reconciliation& r = *merge.session.reconciliation();
    QCOMPARE(DraftMerge::shown(r.before), merge.totalsBefore);
    QCOMPARE(DraftMerge::shown(r.after), merge.totalsNow());
    QVERIFY(r.after != r.before);
    // Month 2: Ivanov's 1002,25 is kept, Novikov's 22 is new; the skipped record's 44 counts
    // nowhere.
    QCOMPARE(Wording::amountText(r.pack[1][0]), QStringLiteral("1024,25"));
    QCOMPARE(Wording::amountText(r.after[1][0] - r.before[1][0]), QStringLiteral("22,00"));
    QCOMPARE(Wording::amountText(r.pack[3][0]), QStringLiteral("1004,25"));
    QCOMPARE(Wording::amountText(r.pack[3][6]), QStringLiteral("340,00"));
}

void TestReconciliation::personsTellWhatBecameOfEachRecord()
{
    // Month 6 is written with the values it has. Petrova is in the draft twice.
    DraftMerge merge(
        pack({Ivanov, month(1, "1"), month(4, "1004"), month(5, "105,00"),
              "НЧСЛ=6=106=0=1,06=28=6=1=34=====1=", experience("01.01.2019", "31.12.2019"),
              person("   ", "Петрова", "Мария", ""), month(6, "66"),
              person("3120379А001РВ0", "Иванов", "Иван", "Иванович"), month(7, "7"),
              person("5111290C003PB8", "Сидоров", "Пётр", "Павлович", "02", "К")}),
        "insert into third_pu (package_id, insurance_number, last_name, first_name, middle_name,"
        " category_code) select package_id, insurance_number, last_name, first_name, middle_name,"
        " category_code from third_pu where last_name = 'Петрова'");
    QCOMPARE(merge.run(3, false, Answer::No), Outcome::Done);
    const Reconciliation& r = *merge.session.reconciliation();
    QVERIFY(r.replacesExperience);
    QCOMPARE(r.persons.size(), 4);

    const Reconciliation::Person& ivanov = r.persons[0];
    QCOMPARE(ivanov.found, HowFound::ByNumber);
    QCOMPARE(ivanov.monthsKept, QList<int>{1});
    QCOMPARE(ivanov.monthsWritten, (QList<int>{4, 5, 6}));
    QCOMPARE(ivanov.experienceWritten, 1);
    // Month 4's payment changed, month 5's other amounts only, month 6 not at all.
    QCOMPARE(ivanov.changes.size(), 2);
    QCOMPARE(ivanov.changes[0].month, 4);
    QCOMPARE(ivanov.changes[0].before[0], 104.0);
    QCOMPARE(ivanov.changes[0].after[0], 1004.0);
    QCOMPARE(ivanov.changes[0].after[6], 340.0);
    QCOMPARE(ivanov.changes[1].month, 5);
    QCOMPARE(ivanov.changes[1].after[0], ivanov.changes[1].before[0]);
    QCOMPARE(ivanov.changes[1].before[3], 28.0);
    QCOMPARE(ivanov.changes[1].after[3], 280.0);

    // Found by name, and the user said it was not her: a new person.
    const Reconciliation::Person& petrova = r.persons[1];
    QCOMPARE(petrova.name, QStringLiteral("Петрова Мария"));
    QCOMPARE(petrova.found, HowFound::Created);
    QCOMPARE(petrova.monthsWritten, QList<int>{6});
    QCOMPARE(petrova.changes.size(), 1);
    QCOMPARE(petrova.changes[0].before, Amounts{});

    QCOMPARE(r.persons[2].found, HowFound::AfterLatin);
    QCOMPARE(r.persons[2].insuranceNumber, QStringLiteral("3120379А001РВ0")); // as the file has it
    QCOMPARE(r.persons[3].found, HowFound::Skipped);
    QCOMPARE(r.count(HowFound::ByNumber), 1);

    // The draft's Petrova, entered twice, was named by no record: listed once. Sidorov's record
    // is in the file, but not outgoing: told apart.
    const auto listed = [](const QList<Reconciliation::Untouched>& persons) {
        QStringList texts;
        for (const Reconciliation::Untouched& person : persons)
            texts << person.insuranceNumber + u' ' + person.name;
        return texts;
    };
    QCOMPARE(listed(r.untouched), QStringList{"4050681B002PB7 Петрова Мария"});
    QCOMPARE(listed(r.notOutgoing), QStringList{"5111290C003PB8 Сидоров Пётр Павлович"});
}

// Each changed month's amounts after the merge are what its row holds, whatever a trigger of the
// outside program made of what the merge wrote.
void TestReconciliation::changesAreWhatTheRowsHold_data()
{
    QTest::addColumn<QString>("sql");
    QTest::newRow("no trigger") << QString();
    QTest::newRow("a trigger that ignores months 1 to 5")
        << "create trigger firstMonthsStay before update on third_pu_payments"
           " when old.month <= 5 begin select raise(ignore); end;";
    QTest::newRow("a trigger that computes a column")
        << "create trigger payerPays after update of payment_sum on third_pu_payments"
           " begin update third_pu_payments set ins_paid_contrib_payer = new.payment_sum * 0.34"
           " where id = new.id; end;";
}

void TestReconciliation::changesAreWhatTheRowsHold()
{
    QFETCH(QString, sql);
    DraftMerge merge(pack({Ivanov, month(4, "1004"), month(5, "105,00"), month(7, "7"),
                           person("8030387F006PB5", "Новиков", "Олег", "Игоревич"), month(2, "22"),
                           month(6, "66")}),
                     sql);
    QCOMPARE(merge.run(3), Outcome::Done);
    QStringList columns;
    for (const QLatin1String column : Schema::Payment::Amounts)
        columns << QStringLiteral("p.") + column;
    QStringList shown;
    QStringList rows;
    for (const Reconciliation::Person& person : merge.session.reconciliation()->persons) {
        for (const Reconciliation::MonthChange& change : person.changes) {
            QStringList amounts;
            for (const double amount : change.after)
                amounts << Wording::amountText(amount);
            shown << person.insuranceNumber + u' ' + QString::number(change.month) + u' '
                    + amounts.join(u' ');
            Statement row(SessionFiles::connection(merge.session),
                          "select " + columns.join(", ")
                              + " from third_pu_payments p join third_pu t on t.id = p.third_pu_id"
                                " where t.insurance_number = ? and p.month = ?");
            row.bind({person.insuranceNumber, change.month});
            QVERIFY(row.step());
            QStringList held;
            for (int a = 0; a < AmountCount; ++a)
                held << Wording::amountText(row.real(a));
            rows << person.insuranceNumber + u' ' + QString::number(change.month) + u' '
                    + held.join(u' ');
        }
    }
    QVERIFY(!shown.isEmpty());
    QCOMPARE(shown, rows);
}

void TestReconciliation::trialRunGivesWhatTheRealRunDoes()
{
    const QStringList lines = pack({Ivanov, month(4, "1004"), month(5, "5,5"),
                                    person("8030387F006PB5", "Новиков", "Олег", "Игоревич"),
                                    month(2, "22"), experience("01.01.2019", "31.12.2019")});
    DraftMerge trial(lines);
    QCOMPARE(trial.run(0, true), Outcome::Done);
    DraftMerge real(lines);
    QCOMPARE(real.run(0), Outcome::Done);
    QVERIFY(trial.session.reconciliation()->trial);
    QVERIFY(!real.session.reconciliation()->trial);
    QCOMPARE(tables(ReconciliationCsv::bytes(*trial.session.reconciliation())),
             tables(ReconciliationCsv::bytes(*real.session.reconciliation())));
    // The trial wrote nothing: the file's totals are still those before.
    QCOMPARE(trial.totalsNow(), trial.totalsBefore);
}

// A merge that stops on a bad line is undone, and there is nothing to reconcile: not even what
// the merge before it did.
void TestReconciliation::stoppedMergeGivesNone()
{
    DraftMerge merge(pack({Ivanov, month(4, "1004")}));
    QCOMPARE(merge.run(3), Outcome::Done);
    QVERIFY(merge.session.reconciliation());
    // Windows lets another writer in only once the file is let go; the merge opens it again.
#ifdef _WIN32
    SessionFiles::packFile(merge.session).close();
#endif
    Fixtures::writePack(merge.packPath, pack({Ivanov, month(4, "1004"), month(5, "1,2,3")}));
    QVERIFY_THROWS_EXCEPTION(Failure, merge.run(3));
    QVERIFY(!merge.session.reconciliation());
}

// --report writes the file that the window saves, --json gives the month totals and the
// records by how they were found; a trial run the same, its first line aside.
void TestReconciliation::commandWritesTheReport()
{
    QTemporaryDir dir;
    const QString db = dir.filePath("data.db");
    const QString packPath = dir.filePath("pack.txt");
    const QString report = dir.filePath("сверка.csv");
    Fixtures::createDatabase(db);
    Fixtures::writePack(packPath, Fixtures::demoPackLines());
    const CommandRunner command(dir.path());
    const QStringList arguments{"--db",  db,       "--pack",   packPath,
                                "--yes", "--json", "--report", report};

    const CommandRun trial = command.run(arguments + QStringList{"--dry-run"});
    QCOMPARE(trial.status, 0);
    const QByteArray trialCsv = Fixtures::readBytes(report);
    QVERIFY(readCsv(trialCsv).contains(
        QStringList{"Пробный запуск", "изменения не сохранены в базе данных"}));

    const CommandRun real = command.run(arguments);
    QCOMPARE(real.status, 0);
    const QJsonObject json = real.json();
    QCOMPARE(json["report"].toString(), QDir::toNativeSeparators(report));
    const QByteArray csv = Fixtures::readBytes(report);
    QCOMPARE(tables(csv), tables(trialCsv));
    QVERIFY(!readCsv(csv).contains(
        QStringList{"Пробный запуск", "изменения не сохранены в базе данных"}));

    // The JSON's totals are the file's.
    const QJsonObject reconciliation = json["reconciliation"].toObject();
    const QJsonArray months = reconciliation["months"].toArray();
    QCOMPARE(months.size(), 12);
    const QList<QStringList> totals = table(readCsv(csv), QStringLiteral("Итоги по месяцам"));
    for (const QStringList& row : totals.mid(1)) {
        if (row[0] == "Год")
            continue;
        const QJsonObject month = months[row[0].toInt() - 1].toObject();
        const int a = int(std::find_if(AmountTitles.begin(), AmountTitles.end(),
                                       [&](const char* t) { return row[1] == t; })
                          - AmountTitles.begin());
        const QString column = Schema::Payment::Amounts[size_t(a)];
        QCOMPARE(month["before"][column].toDouble(), number(row[2]));
        QCOMPARE(month["after"][column].toDouble(), number(row[3]));
        QCOMPARE(month["pack"][column].toDouble(), number(row[5]));
    }
    const QJsonObject persons = reconciliation["persons"].toObject();
    const QJsonObject counts = json["counts"].toObject();
    QCOMPARE(persons["created"].toInt(), counts["created"].toInt());
    QCOMPARE(persons["skipped"].toInt(), counts["skipped"].toInt());
    QCOMPARE(persons["by_number"].toInt() + persons["after_latin"].toInt(),
             counts["found_by_number"].toInt());
    // The demo's Sidorov is in the file, in a record not marked outgoing.
    QCOMPARE(reconciliation["not_in_pack"].toInt(), 0);
    QCOMPARE(reconciliation["not_outgoing"].toInt(), 1);

    // A workbook, by the file's name.
    const QString workbook = dir.filePath("сверка.xlsx");
    QCOMPARE(
        command.run({"--db", db, "--pack", packPath, "--yes", "--dry-run", "--report", workbook})
            .status,
        0);
    const WorkbookReader book(workbook);
    QCOMPARE(book.sheetNames().size(), 4);
    QCOMPARE(book.sheet("Итоги").row(2, 2),
             (QStringList{"Файл базы данных", QDir::toNativeSeparators(db)}));

    // A merge that a check stops writes no file, and says so.
    QVERIFY(QFile::remove(report));
    const CommandRun stopped = command.run(
        {"--db", db, "--pack", packPath, "--report", report, "--json"}); // no --yes: stopped
    QCOMPARE(stopped.status, 1);
    QVERIFY(stopped.json()["reconciliation"].isNull());
    QVERIFY(!QFile::exists(report));
    QVERIFY2(stopped.err.contains("Сверка не записана: объединение не выполнено"),
             qPrintable(stopped.err));
}

// A report never takes the name of a file the user could not get back: the database, one of
// its backups, the pack file. The command stops before anything is written.
// The files of a merge that no report takes the place of, by their names or another, there or
// not yet: the command and the window refuse them alike.
void TestReconciliation::commandWritesNoReportOverItsFiles_data()
{
    QTest::addColumn<QString>("report");
    QTest::addColumn<QString>("what"); // after "файл сверки не может быть "

    QTest::newRow("the database") << "data.db"
                                  << "файлом базы данных";
    QTest::newRow("the database by another name") << "./sub/../data.db"
                                                  << "файлом базы данных";
    QTest::newRow("a link to the database") << "link.db"
                                            << "файлом базы данных";
    QTest::newRow("its journal") << "data.db-journal"
                                 << "служебным файлом базы данных";
    QTest::newRow("its write-ahead log") << "data.db-wal"
                                         << "служебным файлом базы данных";
    QTest::newRow("a backup") << "dat2612161430.bak"
                              << "резервной копией базы данных";
    QTest::newRow("the backup this run makes")
        << QStringLiteral("dat%1.bak")
               .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyMMddHHmm")))
        << "резервной копией базы данных";
    QTest::newRow("a later backup of a minute") << "DAT2701010000-7.BAK"
                                                << "резервной копией базы данных";
    QTest::newRow("the pack file") << "pack.txt"
                                   << "файлом пачки";
    QTest::newRow("the log file") << "Quorvine/log.txt"
                                  << "файлом журнала работы программы";
}

// Everything the refused report might have replaced is as it was: no file is written, not even
// the backup of the command's choice.
namespace {
struct MergeFiles {
    QTemporaryDir dir;
    QString db = QDir::toNativeSeparators(dir.filePath("data.db"));
    QString pack = QDir::toNativeSeparators(dir.filePath("pack.txt"));
    QStringList files;
    QStringList rows;

    MergeFiles()
    {
        QDir(dir.path()).mkdir("sub");
        QDir(dir.path()).mkdir("Quorvine");
        Fixtures::createDatabase(db);
        Fixtures::writePack(pack, Fixtures::demoPackLines());
        QFile::copy(db, dir.filePath("dat2612161430.bak"));
        Fixtures::writeBytes(dir.filePath("Quorvine/log.txt"), "old log\r\n");
#ifndef _WIN32
        QFile::link(db, dir.filePath("link.db"));
#endif
        files = everyFile();
        rows = Fixtures::allRows(db);
    }
    QStringList everyFile() const
    {
        QStringList found;
        QDirIterator each(dir.path(), QDir::Files | QDir::System, QDirIterator::Subdirectories);
        while (each.hasNext())
            found << each.next() + u' ' + QString::number(QFileInfo(each.filePath()).size());
        found.sort();
        return found;
    }
};
} // namespace

void TestReconciliation::commandWritesNoReportOverItsFiles()
{
    QFETCH(QString, report);
    QFETCH(QString, what);
#ifdef _WIN32
    if (report == "link.db")
        QSKIP("no symbolic links for a user without the right to make them");
#endif
    MergeFiles merge;
    CommandRunner command(merge.dir.path());
    command.workingFolder = merge.dir.path();
    const CommandRun run = command.run(
        {"--db", merge.db, "--pack", merge.pack, "--yes", "--json", "--report", report});
    QCOMPARE(run.status, 64);
    QCOMPARE(run.json()["message"].toString(), "файл сверки (--report) не может быть " + what);
    QCOMPARE(merge.everyFile(), merge.files);
    QCOMPARE(Fixtures::allRows(merge.db), merge.rows);
}

void TestReconciliation::windowSavesNoReportOverTheMergesFiles_data()
{
    commandWritesNoReportOverItsFiles_data();
}

void TestReconciliation::windowSavesNoReportOverTheMergesFiles()
{
    QFETCH(QString, report);
    QFETCH(QString, what);
#ifdef _WIN32
    if (report == "link.db")
        QSKIP("no symbolic links for a user without the right to make them");
#endif
    MergeFiles merge;
    qputenv("APPDATA", QFile::encodeName(merge.dir.path()));
    Reconciliation merged = sample();
    merged.databasePath = merge.db;
    merged.packPath = merge.pack;
    ScriptedDialogs dialogs;
    ReconciliationWindow window(merged, dialogs);
    const QString path = QDir::toNativeSeparators(merge.dir.filePath(report));
    dialogs.expectWarningBox();
    QVERIFY(!window.saveTo(path));
    QCOMPARE(dialogs.shown.last(),
             QStringLiteral("WarningBox: Сверка: Файл сверки %1 не может быть %2.\nСохраните "
                            "сверку под другим именем.")
                 .arg(path, what));
    QCOMPARE(merge.everyFile(), merge.files);
    QCOMPARE(Fixtures::allRows(merge.db), merge.rows);
}

void TestReconciliation::amountTexts_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("text");

    QTest::newRow("whole") << 42.0 << "42,00";
    QTest::newRow("cents") << 1500.5 << "1500,50";
    QTest::newRow("binary fraction") << 0.1 + 0.2 << "0,30";
    QTest::newRow("negative") << -12.25 << "-12,25";
    QTest::newRow("less than half a cent below zero") << -0.004 << "0,00";
    QTest::newRow("large") << 123456789012.345 << "123456789012,35";
    // Where the digits before the comma grow by one.
    QTest::newRow("cents alone") << 0.05 << "0,05";
    QTest::newRow("nine and a half") << 9.5 << "9,50";
    QTest::newRow("ten") << 10.0 << "10,00";
    QTest::newRow("just under a hundred") << 99.99 << "99,99";
    QTest::newRow("a thousand below zero") << -1000.0 << "-1000,00";
    QTest::newRow("sixteen digits") << 1e15 << "1000000000000000,00";
    QTest::newRow("beyond the digits' room") << 1e18 << "1000000000000000000,00";
}

void TestReconciliation::amountTexts()
{
    QFETCH(double, amount);
    QFETCH(QString, text);
    QCOMPARE(Wording::amountText(amount), text);
    CsvWriter csv;
    csv.field(QStringLiteral("x")).amount(amount);
    QCOMPARE(csv.take(), "x;" + text.toLatin1());
}

// A field's bytes are its UTF-8, whatever its letters take, quoted where it must be.
void TestReconciliation::fieldTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("empty") << QString() << QByteArray();
    QTest::newRow("ASCII") << "8030387F006PB5" << QByteArray("8030387F006PB5");
    QTest::newRow("Cyrillic, two bytes each")
        << QStringLiteral("Иванов Ёж") << QStringLiteral("Иванов Ёж").toUtf8();
    QTest::newRow("three bytes") << QStringLiteral("№ 5 €") << QStringLiteral("№ 5 €").toUtf8();
    QTest::newRow("a surrogate pair") << QString::fromUtf8("a\xF0\x9F\x98\x80"
                                                           "b")
                                      << QByteArray("a\xF0\x9F\x98\x80"
                                                    "b");
    QTest::newRow("a lone surrogate") << QString(QChar(0xD800)) << QString(QChar(0xD800)).toUtf8();
    QTest::newRow("divider") << "a;b" << QByteArray("\"a;b\"");
    QTest::newRow("quote, Cyrillic")
        << QStringLiteral("ООО \"Ромашка\"") << QStringLiteral("\"ООО \"\"Ромашка\"\"\"").toUtf8();
    QTest::newRow("line break") << "a\nb" << QByteArray("\"a\nb\"");
}

void TestReconciliation::fieldTexts()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(CsvWriter::encoded(text), bytes);
    CsvWriter csv;
    csv.field(text).field(text).endLine();
    QCOMPARE(csv.take(), bytes + ';' + bytes + "\r\n");
}

// A reconciliation of tens of thousands of persons is written in parts side by side: the file
// holds each person's row and changed months once, in the order of the records, whatever the
// parts.
void TestReconciliation::largeFileKeepsItsPersonsInOrder()
{
    Reconciliation r = sample();
    const Reconciliation::Person first = r.persons.first();
    r.persons.clear();
    constexpr int Count = 20011; // parts of unequal sizes
    for (int p = 0; p < Count; ++p) {
        Reconciliation::Person person = first;
        person.insuranceNumber = QString::number(p);
        person.name = p % 3 ? QStringLiteral("Иванов %1").arg(p) : QStringLiteral("Ким; %1").arg(p);
        person.changes.clear();
        for (int m = 1; m <= p % 4; ++m)
            person.changes << Reconciliation::MonthChange{m, {double(p)}, {p + m / 100.0}};
        r.persons << person;
    }
    const QList<QStringList> rows = readCsv(ReconciliationCsv::bytes(r));
    const QList<QStringList> persons = table(rows, QStringLiteral("Сотрудники"));
    QCOMPARE(persons.size(), 1 + Count);
    const QList<QStringList> changes = table(rows, QStringLiteral("Изменения по месяцам"));
    int change = 1;
    for (int p = 0; p < Count; ++p) {
        QCOMPARE(persons[1 + p][0], QString::number(p));
        QCOMPARE(persons[1 + p][1], r.persons[p].name);
        for (int m = 1; m <= p % 4; ++m, ++change) {
            const QStringList& line = changes[change];
            QCOMPARE(line.mid(0, 5),
                     (QStringList{QString::number(p), r.persons[p].name, QString::number(m),
                                  Wording::amountText(p), Wording::amountText(p + m / 100.0)}));
        }
    }
    QCOMPARE(change, changes.size());
    QCOMPARE(
        table(rows, QStringLiteral("Сотрудники рабочей пачки, которых нет в файле пачки")).size(),
        2);
}

void TestReconciliation::fileReadsBackWithTheSameFigures()
{
    const Reconciliation r = sample();
    const QByteArray bytes = ReconciliationCsv::bytes(r);
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    QVERIFY(bytes.endsWith("\r\n"));
    const QList<QStringList> rows = readCsv(bytes);

    // Twelve months and the year, each amount a row of its own.
    const QList<QStringList> totals = table(rows, QStringLiteral("Итоги по месяцам"));
    QCOMPARE(totals.size(), 1 + 13 * AmountCount);
    QCOMPARE(totals[0].size(), 7);
    for (const QStringList& row : totals.mid(1)) {
        const int m = row[0] == "Год" ? 12 : row[0].toInt() - 1;
        const int a = int(std::find_if(AmountTitles.begin(), AmountTitles.end(),
                                       [&](const char* t) { return row[1] == t; })
                          - AmountTitles.begin());
        QVERIFY2(m >= 0 && m <= 12 && a < AmountCount, qPrintable(row.join(';')));
        double before = 0, after = 0, pack = 0;
        for (int month = (m < 12 ? m : 0); month <= (m < 12 ? m : 11); ++month) {
            before += r.before[month][a];
            after += r.after[month][a];
            pack += r.pack[month][a];
        }
        QCOMPARE(number(row[2]), std::round(before * 100) / 100);
        QCOMPARE(number(row[3]), std::round(after * 100) / 100);
        QCOMPARE(number(row[4]), std::round((after - before) * 100) / 100);
        QCOMPARE(number(row[5]), std::round(pack * 100) / 100);
        QCOMPARE(number(row[6]), std::round((after - pack) * 100) / 100);
    }
    QVERIFY(
        totals.contains(QStringList{"5", "Сумма выплат", "0,30", "0,30", "0,00", "0,00", "0,30"}));
    QVERIFY(totals.contains(QStringList{"Год", "Уплачено взносов плательщиком", "34,00", "510,00",
                                        "476,00", "497,75", "12,25"}));

    QCOMPARE(table(rows, QStringLiteral("Сотрудники")),
             (QList<QStringList>{
                 {"Номер страхования", "ФИО", "Категория", "Как найден", "Записаны месяцы",
                  "Сохранены месяцы", "Периоды стажа (заменены)"},
                 {"3120379A001PB0", "Иванов Иван Иванович", "=\"01\"", "найден по номеру",
                  "=\"1-3, 5\"", "=\"4\"", "2"},
                 {"", "ООО \"Ромашка\"; филиал", "=\"02\"", "создан", "=\"1-12\"", "", "0"},
                 {"5111290C003PB8", "Сидоров Пётр", "", "пропущен: не отмечен как исходящий", "",
                  "", "0"},
             }));
    const QList<QStringList> changes = table(rows, QStringLiteral("Изменения по месяцам"));
    QCOMPARE(changes.size(), 2);
    QCOMPARE(changes[0].size(), 3 + 2 * AmountCount);
    QCOMPARE(changes[1].mid(0, 5),
             (QStringList{"3120379A001PB0", "Иванов Иван Иванович", "1", "100,00", "1500,50"}));
    QCOMPARE(
        table(rows, QStringLiteral("Сотрудники рабочей пачки, которых нет в файле пачки")),
        (QList<QStringList>{{"Номер страхования", "ФИО"}, {"4050681В002РВ7", "Петрова Мария"}}));
    // Headed by what it is of.
    QCOMPARE(rows.mid(0, 7),
             (QList<QStringList>{{"Сверка"},
                                 {"Файл базы данных", "C:\\Данные\\dpu.db"},
                                 {"Организация", "ООО \"Ромашка\""},
                                 {"Рабочая пачка", "Годовая, 2019 год"},
                                 {"Файл пачки", "C:\\Данные\\ПУ-3 2019.txt"},
                                 {"Дата и время", "17.12.2026 09:05"},
                                 {""}}));

    Reconciliation trial = r;
    trial.trial = true;
    QCOMPARE(readCsv(ReconciliationCsv::bytes(trial))[6],
             (QStringList{"Пробный запуск", "изменения не сохранены в базе данных"}));
}

// The workbook as a spreadsheet reads it: its four sheets, the amounts as numbers in the group
// format, the codes and month ranges as texts, the header rows frozen and filtering.
void TestReconciliation::workbookReadsBack()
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

// The window: the months of one indicator at a time on one screen, the persons filtered by how
// they were found, the months of the one selected, amounts grouped as Russians read them.
// The library of the workbook opens its files by narrow paths; wherever the temporary folder is,
// letters of the ANSI code page or not (a Windows user's name may have any), the workbook is
// written and its temporary files go with the folder made for them.
void TestReconciliation::workbookWhateverTheTemporaryFolder_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("Cyrillic") << QStringLiteral("Временные файлы");
    QTest::newRow("Greek, not in Windows-1251") << QStringLiteral("Προσωρινά");
}

void TestReconciliation::workbookWhateverTheTemporaryFolder()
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

void TestReconciliation::windowShowsAndFilters()
{
    ScriptedDialogs dialogs;
    ReconciliationWindow window(sample(), dialogs);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.windowTitle(), QStringLiteral("Сверка"));
    QVERIFY(!window.isModal());
    auto* tabs = window.findChild<QTabWidget*>("reconciliationTabs");
    QCOMPARE(tabs->tabText(0), QStringLiteral("Итоги по месяцам"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("Сотрудники"));
    QVERIFY(window.findChild<QLabel*>("reconciliationHeaderLabel")
                ->text()
                .startsWith(QStringLiteral("ООО \"Ромашка\", рабочая пачка «Годовая, 2019 год»")));

    // The twelve months and the year of the payments first, all in sight; a difference that is
    // not zero is marked, one that rounds to zero is not.
    auto* totals = window.findChild<QTableView*>("monthTotalsView");
    QAbstractItemModel* model = totals->model();
    QCOMPARE(model->rowCount(), 13);
    QCOMPARE(totals->verticalScrollBar()->maximum(), 0);
    using Totals = MonthTotalsTable;
    QVERIFY(totals->isColumnHidden(Totals::Indicator));
    QCOMPARE(model->index(0, Totals::Difference).data().toString(),
             QStringLiteral("1\u202F400,50"));
    QCOMPARE(model->index(0, Totals::Difference).data(Qt::TextAlignmentRole).toInt(),
             int(Qt::AlignRight | Qt::AlignVCenter));
    QVERIFY(model->index(0, Totals::Difference).data(Qt::BackgroundRole).isValid());
    QCOMPARE(model->index(4, Totals::Month).data().toString(), QStringLiteral("5"));
    QVERIFY(!model->index(4, Totals::Difference).data(Qt::BackgroundRole).isValid());
    QVERIFY(model->index(4, Totals::AfterLessPack).data(Qt::BackgroundRole).isValid());
    // Sorting by the difference puts the largest last, by its number.
    totals->sortByColumn(Totals::Difference, Qt::AscendingOrder);
    QCOMPARE(model->index(12, Totals::Difference).data().toString(),
             QStringLiteral("1\u202F400,50"));
    totals->sortByColumn(Totals::Month, Qt::AscendingOrder);
    auto* indicator = window.findChild<QComboBox*>("indicatorChoice");
    QCOMPARE(indicator->count(), AmountCount);
    QCOMPARE(indicator->currentText(), QStringLiteral("Сумма выплат"));
    indicator->setCurrentIndex(6);
    QCOMPARE(model->rowCount(), 13);
    QCOMPARE(model->index(12, Totals::Month).data().toString(), QStringLiteral("Год"));
    QCOMPARE(model->index(12, Totals::InPack).data().toString(), QStringLiteral("497,75"));
    QCOMPARE(model->index(12, Totals::AfterLessPack).data().toString(), QStringLiteral("12,25"));

    auto* persons = window.findChild<QTableView*>("personsView");
    auto* filter = window.findChild<QComboBox*>("foundFilter");
    QCOMPARE(persons->model()->rowCount(), 4); // three records and the one not in the file
    QCOMPARE(persons->model()->columnCount(), int(PersonsTable::ColumnCount));
    QCOMPARE(window.findChild<QLabel*>("untouchedLabel")->text(),
             QStringLiteral("Нет в файле пачки: 1 сотрудник рабочей пачки"));
    // By how the person was found, not by the text shown.
    const int created = filter->findData(int(HowFound::Created));
    QVERIFY(created > 0);
    filter->setCurrentIndex(created);
    QCOMPARE(persons->model()->rowCount(), 1);
    QCOMPARE(persons->model()->index(0, 1).data().toString(),
             QStringLiteral("ООО \"Ромашка\"; филиал"));
    filter->setCurrentIndex(filter->findData(PersonsTable::NotInPack));
    QCOMPARE(persons->model()->rowCount(), 1);
    QCOMPARE(persons->model()->index(0, 0).data().toString(), QStringLiteral("4050681В002РВ7"));
    auto* label = window.findChild<QLabel*>("personLabel");
    QVERIFY2(label->text().contains(QStringLiteral("нет в файле пачки")),
             qPrintable(label->text()));
    filter->setCurrentIndex(0);
    QCOMPARE(persons->model()->rowCount(), 4);

    // The months of the person selected: what each amount was and became, the kept ones greyed.
    persons->setCurrentIndex(persons->model()->index(0, 0));
    QVERIFY2(label->text().contains(QStringLiteral("периодов стажа записано 2 (заменили прежние)")),
             qPrintable(label->text()));
    QAbstractItemModel* months = window.findChild<QTableView*>("personMonthsView")->model();
    QCOMPARE(months->rowCount(), 12);
    QCOMPARE(months->index(0, PersonMonthsTable::FirstAmount).data().toString(),
             QStringLiteral("100,00 → 1\u202F500,50"));
    QVERIFY(months->index(0, PersonMonthsTable::FirstAmount).data(Qt::BackgroundRole).isValid());
    QCOMPARE(months->index(1, PersonMonthsTable::State).data().toString(),
             QStringLiteral("не изменен"));
    QCOMPARE(months->index(3, PersonMonthsTable::State).data().toString(),
             QStringLiteral("сохранен"));
    QVERIFY(months->index(3, PersonMonthsTable::Month).data(Qt::ForegroundRole).isValid());
    QCOMPARE(months->index(5, PersonMonthsTable::State).data().toString(), QString());

    Reconciliation trial = sample();
    trial.trial = true;
    ReconciliationWindow trialWindow(trial, dialogs);
    QVERIFY(trialWindow.windowTitle().contains(QStringLiteral("пробный запуск")));
    // Another merge's reconciliation in the same window.
    window.setReconciliation(trial);
    QCOMPARE(window.windowTitle(), trialWindow.windowTitle());

    // Esc on the open list closes the list alone; then it closes the window, as it closes a
    // dialog.
    QApplication::setActiveWindow(&window);
    filter->showPopup();
    QWidget* popup = QApplication::activePopupWidget();
    QVERIFY(popup);
    // As the system delivers it: through the shortcuts first.
    QTest::keyClick(popup->window()->windowHandle(), Qt::Key_Escape);
    QTRY_VERIFY(!QApplication::activePopupWidget());
    QVERIFY(window.isVisible());
    QTest::keyClick(persons, Qt::Key_Escape);
    QVERIFY(!window.isVisible());
}

// Tab walks the window as the eye reads it and leaves a grid at once; Enter presses the focused
// button.
void TestReconciliation::windowKeyboard()
{
    ScriptedDialogs dialogs;
    ReconciliationWindow window(sample(), dialogs);
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto* tabs = window.findChild<QTabWidget*>("reconciliationTabs");
    QCOMPARE(tabWalk(tabs->tabBar()),
             (QStringList{"qt_tabwidget_tabbar", "indicatorChoice", "monthTotalsView",
                          "saveReconciliationButton", "closeReconciliationButton"}));
    tabs->setCurrentIndex(1);
    QCOMPARE(tabWalk(tabs->tabBar()),
             (QStringList{"qt_tabwidget_tabbar", "foundFilter", "personsView", "personMonthsView",
                          "saveReconciliationButton", "closeReconciliationButton"}));
    auto* close = window.findChild<QPushButton*>("closeReconciliationButton");
    close->setFocus(Qt::TabFocusReason);
    QTest::keyClick(close, Qt::Key_Return);
    QVERIFY(!window.isVisible());
}

// Beside the main window where the screen has room, to the right first; else over it, within
// the screen.
void TestReconciliation::windowPlacedBesideTheMainOne()
{
    ScriptedDialogs dialogs;
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const int narrow = screen.width() - 780;
    QVERIFY(narrow > 0);
    struct Case {
        QRect main;
        const char* where;
    };
    for (const auto& [main, where] :
         {Case{{screen.left(), screen.top(), narrow, 300}, "right"},
          Case{{screen.right() + 1 - narrow, screen.top(), narrow, 300}, "left"},
          Case{screen, "over"}}) {
        ReconciliationWindow window(sample(), dialogs);
        window.placeBeside(main);
        const QRect placed = window.geometry();
        QVERIFY2(screen.contains(placed.topLeft()), where);
        QVERIFY2(placed.right() <= screen.right(), where);
        if (QByteArray(where) == "right")
            QVERIFY2(placed.left() > main.right(), where);
        else if (QByteArray(where) == "left")
            QVERIFY2(placed.right() < main.left(), where);
        else
            QVERIFY2(placed.intersects(main), where);
    }
}

void TestReconciliation::windowSavesBesideThePack()
{
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    const QString pack = dir.filePath(QStringLiteral("pack 2019.txt"));
    Reconciliation merged = sample();
    merged.packPath = QDir::toNativeSeparators(pack);
    // A trial run's file is named so: it never takes the place of the real run's.
    Reconciliation trial = merged;
    trial.trial = true;
    QCOMPARE(
        ReconciliationWindow(trial, dialogs).proposedFile(),
        QDir::toNativeSeparators(dir.filePath(QStringLiteral("pack 2019 - пробная сверка.xlsx"))));

    ReconciliationWindow window(merged, dialogs);
    window.show();
    const QString proposed = QDir::toNativeSeparators(
        dir.filePath(QStringLiteral("pack 2019 - сверка.xlsx")));
    QCOMPARE(window.proposedFile(), proposed);

    // A workbook by default; the separated values when the name says so.
    dialogs.expectFileToSave(proposed);
    QTest::mouseClick(window.findChild<QPushButton*>("saveReconciliationButton"), Qt::LeftButton);
    QCOMPARE(dialogs.shown.last(),
             "FileToSave: Сохранить сверку (Книга Excel (*.xlsx);;Текст с разделителями для Excel "
             "(*.csv)) "
                 + proposed);
    QCOMPARE(WorkbookReader(proposed).sheetNames().size(), 4);
    const QString csv = QDir::toNativeSeparators(dir.filePath(QStringLiteral("сверка.csv")));
    dialogs.expectFileToSave(csv);
    QTest::mouseClick(window.findChild<QPushButton*>("saveReconciliationButton"), Qt::LeftButton);
    QCOMPARE(Fixtures::readBytes(csv), ReconciliationCsv::bytes(merged));

    // Cancelled: nothing is written.
    QVERIFY(QFile::remove(proposed));
    dialogs.expectFileToSave(QString());
    QTest::mouseClick(window.findChild<QPushButton*>("saveReconciliationButton"), Qt::LeftButton);
    QVERIFY(!QFileInfo::exists(proposed));
    QVERIFY(dialogs.scriptDone());
}

void TestReconciliation::windowTellsWhyItCouldNotSave()
{
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    ReconciliationWindow window(sample(), dialogs);
    const QString path = dir.filePath(QStringLiteral("нет такой папки/сверка.csv"));
    dialogs.expectWarningBox();
    QVERIFY(!window.saveTo(path));
    const QString text = dialogs.shown.last();
    QVERIFY2(
        text.startsWith(QStringLiteral("WarningBox: Сверка: Не удалось сохранить файл ") + path),
        qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("сохраните еще раз")));
}

QTEST_MAIN(TestReconciliation)
#include "test_reconciliation.moc"
