// The reports as their library makes them, without the session or a window: the reconciliation
// that a walk of a pack file records, its figures against the rows as plain SQL sums them, its
// texts and its separated values as a spreadsheet reads them back.

#include "core/Wording.h"
#include "db/Connection.h"
#include "db/Schema.h"
#include "report/CsvWriter.h"
#include "report/Reconciliation.h"
#include "report/ReconciliationCsv.h"
#include "report/ReconciliationRecorder.h"
#include "support/CsvReader.h"
#include "support/DraftWalk.h"
#include "support/MonthTotals.h"
#include "support/PackLines.h"
#include "support/ReconciliationSample.h"

#include <QTest>

#include <algorithm>
#include <cmath>
#include <optional>

using namespace PackLines;

namespace {

// A walk of a pack file into draft pack 1 of the demo database, recorded for the reconciliation
// as the merge records it, with the totals of the file before it by plain SQL. A name question
// is answered with confirmation.
struct RecordedWalk : DraftWalk {
    QList<QStringList> totalsBefore;
    Reconciliation reconciliation;

    explicit RecordedWalk(const QStringList& lines, const QString& sql = QString())
        : DraftWalk(lines, sql)
        , totalsBefore(MonthTotals::of(rows(MonthTotals::sql())))
    { }

    const Reconciliation& run(int keep, std::optional<Answer> confirmation = std::nullopt)
    {
        ReconciliationRecorder recorder(reconciliation);
        walk(recorder, keep, confirmation);
        return reconciliation;
    }
    QList<QStringList> totalsNow() { return MonthTotals::of(rows(MonthTotals::sql())); }
};

} // namespace

class TestReport : public QObject
{
    Q_OBJECT
private slots:
    void totalsAreWhatTheRowsAddUpTo_data();
    void totalsAreWhatTheRowsAddUpTo();
    void personsTellWhatBecameOfEachRecord();
    void changesAreWhatTheRowsHold_data();
    void changesAreWhatTheRowsHold();
    void amountTexts_data();
    void amountTexts();
    void fieldTexts_data();
    void fieldTexts();
    void largeFileKeepsItsPersonsInOrder();
    void fileReadsBackWithTheSameFigures();
};

// Before and after are what the draft pack's rows add up to, by month, at those times, whether
// the merge knows every row it writes or a month has several rows or a trigger writes rows of
// its own; the pack file's totals are its month lines, kept months included.
void TestReport::totalsAreWhatTheRowsAddUpTo_data()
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

void TestReport::totalsAreWhatTheRowsAddUpTo()
{
    QFETCH(QString, sql);
    QStringList lines{Ivanov};
    for (int m = 1; m <= 12; ++m)
        lines << month(m, QString::number(1000 + m) + ",25");
    lines << person("8030387F006PB5", "Новиков", "Олег", "Игоревич") << month(2, "22")
          << month(3, "33") << person("5111290C003PB8", "Сидоров", "Пётр", "Павлович", "02", "К")
          << month(4, "44");
    RecordedWalk merge(pack(lines), sql);
    const Reconciliation& r = merge.run(3);
    QCOMPARE(MonthTotals::shown(r.before), merge.totalsBefore);
    QCOMPARE(MonthTotals::shown(r.after), merge.totalsNow());
    QVERIFY(r.after != r.before);
    // Month 2: Ivanov's 1002,25 is kept, Novikov's 22 is new; the skipped record's 44 counts
    // nowhere.
    QCOMPARE(Wording::amountText(r.pack[1][0]), QStringLiteral("1024,25"));
    QCOMPARE(Wording::amountText(r.after[1][0] - r.before[1][0]), QStringLiteral("22,00"));
    QCOMPARE(Wording::amountText(r.pack[3][0]), QStringLiteral("1004,25"));
    QCOMPARE(Wording::amountText(r.pack[3][6]), QStringLiteral("340,00"));
}

void TestReport::personsTellWhatBecameOfEachRecord()
{
    // Month 6 is written with the values it has. Petrova is in the draft twice.
    RecordedWalk merge(
        pack({Ivanov, month(1, "1"), month(4, "1004"), month(5, "105,00"),
              "НЧСЛ=6=106=0=1,06=28=6=1=34=====1=", experience("01.01.2019", "31.12.2019"),
              person("   ", "Петрова", "Мария", ""), month(6, "66"),
              person("3120379А001РВ0", "Иванов", "Иван", "Иванович"), month(7, "7"),
              person("5111290C003PB8", "Сидоров", "Пётр", "Павлович", "02", "К")}),
        "insert into third_pu (package_id, insurance_number, last_name, first_name, middle_name,"
        " category_code) select package_id, insurance_number, last_name, first_name, middle_name,"
        " category_code from third_pu where last_name = 'Петрова'");
    const Reconciliation& r = merge.run(3, Answer::No);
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
void TestReport::changesAreWhatTheRowsHold_data()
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

void TestReport::changesAreWhatTheRowsHold()
{
    QFETCH(QString, sql);
    RecordedWalk merge(pack({Ivanov, month(4, "1004"), month(5, "105,00"), month(7, "7"),
                             person("8030387F006PB5", "Новиков", "Олег", "Игоревич"),
                             month(2, "22"), month(6, "66")}),
                       sql);
    const Reconciliation& r = merge.run(3);
    QStringList columns;
    for (const QLatin1String column : Schema::Payment::Amounts)
        columns << QStringLiteral("p.") + column;
    QStringList shown;
    QStringList rows;
    for (const Reconciliation::Person& person : r.persons) {
        for (const Reconciliation::MonthChange& change : person.changes) {
            QStringList amounts;
            for (const double amount : change.after)
                amounts << Wording::amountText(amount);
            shown << person.insuranceNumber + u' ' + QString::number(change.month) + u' '
                    + amounts.join(u' ');
            Statement row(merge.database.connection,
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

void TestReport::amountTexts_data()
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

void TestReport::amountTexts()
{
    QFETCH(double, amount);
    QFETCH(QString, text);
    QCOMPARE(Wording::amountText(amount), text);
    CsvWriter csv;
    csv.field(QStringLiteral("x")).amount(amount);
    QCOMPARE(csv.take(), "x;" + text.toLatin1());
}

// A field's bytes are its UTF-8, whatever its letters take, quoted where it must be.
void TestReport::fieldTexts_data()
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

void TestReport::fieldTexts()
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
void TestReport::largeFileKeepsItsPersonsInOrder()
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

void TestReport::fileReadsBackWithTheSameFigures()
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

QTEST_GUILESS_MAIN(TestReport)
#include "test_report.moc"
