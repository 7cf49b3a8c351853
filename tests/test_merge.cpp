// End-to-end merges: a fixture database chosen as the user chooses it, a pack file written in
// Windows-1251, the merge run, and then the rows and the work log lines.

#include "core/Failure.h"
#include "db/Connection.h"
#include "pack/PackFormat.h"
#include "pack/PersonalNumber.h"
#include "report/ReconciliationCsv.h"
#include "session/MergeSession.h"
#include "demo/Fixtures.h"
#include "support/CsvReader.h"
#include "support/DraftSession.h"
#include "support/MonthTotals.h"
#include "support/PackLines.h"
#include "support/ScriptedDialogs.h"
#include "support/SessionFiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <cstring>
#include <optional>

using namespace PackLines;

namespace {

// One session on a fresh copy of the demo database, with a pack file chosen as a user would.
struct Merge : DraftSession {
    using DraftSession::DraftSession;

    // Runs the merge; with no months to keep the warning is answered Yes. A confirmation
    // question, when one is expected, is answered with confirmation.
    bool run(int keep, ExperienceMode mode = ExperienceMode::Replace, int confirmation = -1)
    {
        // A negative confirmation passes no answer at all, so nothing is scripted for a question.
        // Other values are cast back to Answer, which lets a data row carry int(Answer::Yes) in a
        // plain int column. The result is true only for Outcome::Done. A merge that breaks off
        // with a Failure does not return here; the exception reaches the test, which catches it.
        return merge(keep, mode, false,
                     confirmation >= 0 ? std::optional<Answer>(Answer(confirmation)) : std::nullopt)
            == Outcome::Done;
    }

    // The work log from the line after the start line up to the summary.
    QStringList walkLog() const
    {
        // Works on a copy of the log. The summary lines share the prefix "Итого:" and stand last,
        // so they are stripped from the end. After a run that failed there are none, and the loop
        // takes nothing away.
        QStringList lines = session.workLog().lines();
        while (!lines.isEmpty() && lines.last().startsWith(u"Итого:"))
            lines.removeLast();
        // The copy is shorter than the log only if a summary was removed, and only then does a
        // blank line precede it. Without the test a failed run would lose its last line, the one
        // saying that the changes were undone, which failureUndoesTheWholeMerge looks for.
        if (lines.size() < session.workLog().lines().size())
            lines.removeLast(); // the empty line before the summary
        // The search runs from the top, so in a session that merged more than once the result
        // begins after the first start line and takes in what later runs logged. Call it after the
        // first run of a session.
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (lines[i].startsWith(u"Начало загрузки данных"))
                return lines.mid(i + 1);
        }
        // No start line was logged, as when a check stops the run before the walk begins.
        return {};
    }
    // Id of the row on which the session's own person list stands, not the answer to a query.
    // After a merge it tells which person the walk left current. It is read as a 64-bit integer
    // because the tests with ids past 2^53 compare it exactly.
    qlonglong currentPerson() const
    {
        return session.database().persons.value(QStringLiteral("id")).toLongLong();
    }
};

// A merge of a pack file into draft pack 1 of the demo database, with the totals of the file
// before it by plain SQL. With no months kept, the warning is answered Yes.
struct DraftMerge : DraftSession {
    QList<QStringList> totalsBefore;

    explicit DraftMerge(const QStringList& lines)
        : DraftSession(lines)
        , totalsBefore(MonthTotals::of(rows(MonthTotals::sql())))
    { }

    Outcome run(int keep, bool trial = false)
    {
        return merge(keep, ExperienceMode::Replace, trial);
    }
    QList<QStringList> totalsNow() { return MonthTotals::of(rows(MonthTotals::sql())); }
};

} // namespace

class TestMerge : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    // Qt Test calls a slot whose name ends in _data before the slot of the same name, then runs
    // that slot once for each row the data slot added. Renaming one of the two without the other
    // breaks the pair.
    void checksStopBeforeWriting_data();
    void checksStopBeforeWriting();
    void acceptedHeaders_data();
    void acceptedHeaders();

    void matchingPersons_data();
    void matchingPersons();
    void confirmationQuestionIsBuiltOfFiveParts();
    void createdPersonHasTwelveMonthsAndIsCurrent();
    void createdPersonIsFoundByALaterRecord();
    void createdPersonIsTheRowTheEngineAdded();
    void createdPersonThatLeavesThePackIsAFailure();
    void createdPersonWithALargeIdGetsItsOwnLines_data();
    void createdPersonWithALargeIdGetsItsOwnLines();
    void createdPersonUnderATriggerHasItsMonthsBeforeItIsListed();
    void latinizeNumber();

    void keepMonths_data();
    void keepMonths();
    void emptyAmountsAndMinWageCodes();
    void unreadableValuesStopTheMerge_data();
    void unreadableValuesStopTheMerge();
    void amountsAreStoredAsNumbers();
    void failureUndoesTheWholeMerge();
    void sameRowsWithAndWithoutChildIndexes_data();
    void sameRowsWithAndWithoutChildIndexes();
    void rowsMadeByTriggersAreWritten_data();
    void rowsMadeByTriggersAreWritten();
    void experienceModes();
    void skippedRecordsWriteNothing();
    void summaryCountsEveryKindOfRecord();
    void monthLinesWithoutValuesAreNotCounted();
    void trialRunGivesWhatTheRealRunDoes();
    void stoppedMergeGivesNone();

private:
    // A member, so that the directory exists as long as the test object and is removed along with
    // it. APPDATA points at it for the whole run.
    QTemporaryDir m_appData;
};

// Qt Test runs this slot once, before the other tests. The variable belongs to the whole process,
// so it has to be set before the first session is made; otherwise the result could depend on the
// settings of the machine that runs the tests.
void TestMerge::initTestCase()
{
    // No settings file of the outside program: nothing is proposed.
    qputenv("APPDATA", QDir::toNativeSeparators(m_appData.path()).toLocal8Bit());
}

// The checks in their order; each stops with its notice and its log line, writing nothing.
void TestMerge::checksStopBeforeWriting_data()
{
    // setup is a keyword that checksStopBeforeWriting turns into a state of the session; an empty
    // one leaves the session as Merge built it, and only the pack lines differ. In notice, %1
    // stands for the path of the pack file. logged tells whether the stop also adds a line to the
    // work log.
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("notice");
    QTest::addColumn<bool>("logged");

    // This pack passes the checks, so in the rows that use it the stop can come only from the
    // setup.
    const QStringList good = pack({Ivanov, month(5)});
    QTest::newRow("no database") << "none" << good
                                 << "Не выбран файл программы ВводДПУ с исходными данными" << false;
    QTest::newRow("no pack") << "database only" << good << "Не выбран файл пачки с новыми данными"
                             << false;
    QTest::newRow("pack without persons")
        << "empty pack" << good << "Таблица с данными пуста, объединение невозможно" << true;
    // Both rows leave notice empty because the user sees a question here, not a notice; its text
    // is compared in the test body. Closing the warning without an answer has to stop the run just
    // as No does.
    QTest::newRow("months warning answered No") << "answer no" << good << QString() << false;
    QTest::newRow("months warning closed without an answer")
        << "no answer" << good << QString() << false;
    // The one logged stop whose log line differs from the notice. The test body puts in the other
    // text for this setup.
    QTest::newRow("organisation without numbers")
        << "no numbers" << good << "Не удалось прочитать учетный номер плательщика" << true;
    // The replacement goes through the list that pack returned and changes the header line alone;
    // the payer and the record stay good, so the header is what stops the run.
    QTest::newRow("other header") << "" << pack({Ivanov}).replaceInStrings(Header, "ЗГЛВ=2.0=")
                                  << "Файл %1 имеет неправильный формат" << true;
    QTest::newRow("lower-case header") << "" << QStringList{"згвл=1.", "ПЛАТЛ=190000001="}
                                       << "Файл %1 имеет неправильный формат" << true;
    QTest::newRow("empty pack file")
        << "" << QStringList() << "Файл %1 имеет неправильный формат" << true;
    QTest::newRow("other payer") << "" << pack({Ivanov}, "190000009")
                                 << "Учетный номер плательщика в исходной и загружаемой пачке не "
                                    "совпадает"
                                 << true;
    // An organisation may match by either of two numbers, as acceptedHeaders shows. When one of
    // them is missing, an empty payer in the pack would equal the missing number in a plain
    // comparison. The next two rows require a mismatch there.
    const QString mismatch = QStringLiteral(
        "Учетный номер плательщика в исходной и загружаемой пачке не совпадает");
    // Here the payer line has no "=" and so no field after the key word. The next row has the
    // field, but empty. Both have to end in the same notice.
    QTest::newRow("empty payer, organisation with one number")
        << "organisation 2" << QStringList{Header, "ПЛАТЛ"} << mismatch << true;
    QTest::newRow("empty payer field, organisation with one number")
        << "organisation 2" << pack({Ivanov}, "") << mismatch << true;
    QTest::newRow("blank payer") << "" << pack({Ivanov}, "   ") << mismatch << true;
    // The payer is compared as the file gives it: one trailing blank after the right number is
    // enough for a mismatch.
    QTest::newRow("payer number with a blank") << "" << pack({Ivanov}, "190000001 ")
                                               << "Учетный номер плательщика в исходной и "
                                                  "загружаемой пачке не совпадает"
                                               << true;
}

void TestMerge::checksStopBeforeWriting()
{
    QFETCH(QString, setup);
    QFETCH(QStringList, lines);
    QFETCH(QString, notice);
    QFETCH(bool, logged);

    Merge merge(lines);
    const Database& db = merge.session.database();
    if (setup == u"none") {
        ScriptedDialogs dialogs;
        MergeSession fresh(dialogs);
        dialogs.expectNotice();
        const Outcome outcome = fresh.mergePack({});
        QCOMPARE(outcome, Outcome::Stopped);
        QCOMPARE(outcome.reason(), notice);
        QCOMPARE(dialogs.shown, QStringList{"Notice: " + notice});
        QVERIFY(fresh.workLog().lines().isEmpty());
        return;
    }
    if (setup == u"database only") {
        // A pack file dialog given no name: none is chosen.
        merge.dialogs.expectPackFile(QStringLiteral(""));
        merge.session.openPackFile();
    }
    if (setup == u"empty pack")
        QVERIFY(merge.session.choosePackageById(2));
    if (setup == u"no numbers")
        QVERIFY(merge.session.chooseOrganizationById(3));
    if (setup == u"organisation 2")
        QVERIFY(merge.session.chooseOrganizationById(2));
    const bool asked = setup == u"answer no" || setup == u"no answer";
    QVERIFY(db.persons.rowCount() > 0 || setup == u"empty pack");

    const QStringList before = merge.session.workLog().lines();
    const qsizetype shownBefore = merge.dialogs.shown.size();
    const QString payments = merge.one("select group_concat(payment_sum) from third_pu_payments");
    const int keep = asked ? 0 : 2;
    merge.session.showMonthsToKeep(keep);
    if (asked)
        merge.dialogs.expectWarning(setup == u"answer no" ? Answer::No : Answer::None);
    else
        merge.dialogs.expectNotice();
    const Outcome outcome = merge.session.mergePack({keep});
    QCOMPARE(outcome, Outcome::Stopped);

    // The stop carries what the user was told, for the command's result.
    const QString text = notice.contains(u"%1") ? notice.arg(merge.packPath) : notice;
    const QStringList shown = merge.dialogs.shown.mid(shownBefore);
    if (asked) {
        const QString warning = QStringLiteral(
            "Вы не указали месяцы, данные за которые нужно сохранить.\n"
            "\rВсе имеющиеся данные будут заменены на новые. Продолжить?");
        QCOMPARE(shown, QStringList{"Warning: " + warning});
        QCOMPARE(outcome.reason(), warning);
    } else {
        QCOMPARE(shown, QStringList{"Notice: " + text});
        QCOMPARE(outcome.reason(), text);
    }
    QStringList expected = before;
    if (logged)
        expected << (setup == u"no numbers"
                         ? "В программе ВводДПУ не заполнен учетный номер плательщика"
                         : text);
    QCOMPARE(merge.session.workLog().lines(), expected);
    QCOMPARE(merge.one("select group_concat(payment_sum) from third_pu_payments"), payments);
    QCOMPARE(merge.one("select count(*) from third_pu"), QString("6"));
}

// Packs that pass the checks; the walk then has nothing or little to do.
void TestMerge::acceptedHeaders_data()
{
    QTest::addColumn<int>("organization");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("keep");
    QTest::addColumn<QString>("startLine");

    const QString start = QStringLiteral("Начало загрузки данных. Исходные данные за месяцы ");
    // The payer may be either number of the organisation. This row and the next use the same
    // organisation with one number and then the other, and both have to be accepted.
    QTest::newRow("payer is the tax number")
        << 1 << pack({}, "190000001") << 3 << start + "1-3 будут сохранены";
    QTest::newRow("payer is the fund number")
        << 1 << pack({}, "100000001") << 12 << start + "1-12 будут сохранены";
    // "ЗГЛВ=1." is seven characters long, and what follows them is not looked at. The blank line
    // is passed over, and the month line stands before any person, so it has nobody to go to and
    // is not counted.
    QTest::newRow("header checked by its first seven characters")
        << 1 << QStringList{"ЗГЛВ=1.anything", "ПЛАТЛ=190000001=", "", "НЧСЛ=1=5="} << 1
        << start + "1-1 будут сохранены";
}

void TestMerge::acceptedHeaders()
{
    QFETCH(int, organization);
    QFETCH(QStringList, lines);
    QFETCH(int, keep);
    QFETCH(QString, startLine);

    Merge merge(lines);
    QVERIFY(merge.session.chooseOrganizationById(organization));
    const QString payments = merge.one("select group_concat(payment_sum) from third_pu_payments");
    QVERIFY(merge.run(keep));
    // The start line, and right after it the summary of a walk that found nothing to do.
    const QStringList& log = merge.session.workLog().lines();
    QCOMPARE(log.mid(log.size() - 5), (QStringList{startLine, ""} + MergeCounts().summaryLines()));
    QCOMPARE(merge.one("select group_concat(payment_sum) from third_pu_payments"), payments);
}

void TestMerge::matchingPersons_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("sql");      // run on the database before the merge
    QTest::addColumn<int>("confirmation"); // the answer, or -1 when no question is expected
    QTest::addColumn<QStringList>("log"); // between "Сотрудник: ..." and the accruals line
    QTest::addColumn<int>("person");      // the person who gets the month; 0 for a new one

    const QString found = QStringLiteral("Сотрудник найден");
    const QString search = QStringLiteral("Поиск сотрудника в исходных данных");
    const QString created = QStringLiteral(
        "Исходные данные не найдены, создаем новую запись о сотруднике");
    const QString added = QStringLiteral("Новый сотрудник добавлен");
    const auto numberLine = [](const QString& number, const QString& category, const QString& end) {
        return QStringLiteral("Личный номер ") + number + QStringLiteral(" с кодом ") + category
            + u' ' + end;
    };
    const QString latin = QStringLiteral("не найден, меняем буквы на латинские");
    const QString check = QStringLiteral("найден, проверяем ФИО");
    const QString byName = QStringLiteral("не найден, ищем по ФИО");

    QTest::newRow("by number") << Ivanov << "" << -1
                               << QStringList{search, numberLine("3120379A001PB0", "01", check),
                                              found}
                               << 1;
    QTest::newRow("after the Latin retry")
        << person("4050681В002РВ7", "Петрова", "Мария", "") << "" << -1
        << QStringList{search, numberLine("4050681В002РВ7", "01", latin),
                       numberLine("4050681B002PB7", "01", check), found}
        << 2;
    QTest::newRow("small Cyrillic letters")
        << person("4050681в002рв7", "Петрова", "Мария", "") << "" << -1
        << QStringList{search, numberLine("4050681в002рв7", "01", latin),
                       numberLine("4050681B002PB7", "01", check), found}
        << 2;
    QTest::newRow("number compared without case")
        << person("3120379a001pb0", "Иванов", "Иван", "Иванович") << "" << -1
        << QStringList{search, numberLine("3120379a001pb0", "01", check), found} << 1;
    QTest::newRow("by name, confirmed")
        << person("9999999X999PB9", "Сидоров", "Пётр", "Павлович", "02") << "" << int(Answer::Yes)
        << QStringList{search, numberLine("9999999X999PB9", "02", latin),
                       numberLine("9999999X999PB9", "02", byName), found}
        << 3;
    QTest::newRow("by name, name compared without case")
        << person("9999999X999PB9", "СИДОРОВ", "пётр", "павлович", "02") << "" << int(Answer::Yes)
        << QStringList{search, numberLine("9999999X999PB9", "02", latin),
                       numberLine("9999999X999PB9", "02", byName), found}
        << 3;
    QTest::newRow("by name, refused")
        << person("9999999X999PB9", "Сидоров", "Пётр", "Павлович", "02") << "" << int(Answer::No)
        << QStringList{search, numberLine("9999999X999PB9", "02", latin),
                       numberLine("9999999X999PB9", "02", byName), created, added}
        << 0;
    QTest::newRow("by name, question closed")
        << person("9999999X999PB9", "Сидоров", "Пётр", "Павлович", "02") << "" << int(Answer::None)
        << QStringList{search, numberLine("9999999X999PB9", "02", latin),
                       numberLine("9999999X999PB9", "02", byName), created, added}
        << 0;
    QTest::newRow("last names differ in case")
        << person("3120379A001PB0", "ИВАНОВ", "Иван", "Иванович") << "" << -1
        << QStringList{search, numberLine("3120379A001PB0", "01", check),
                       "ФИО сотрудника не совпали", created, added}
        << 0;
    QTest::newRow("first names share the first letter")
        << person("3120379A001PB0", "Иванов", "Игорь", "Ильич") << "" << -1
        << QStringList{search, numberLine("3120379A001PB0", "01", check), found} << 1;
    QTest::newRow("no middle name in the record, one in the row")
        << person("3120379A001PB0", "Иванов", "Иван", "") << "" << -1
        << QStringList{search, numberLine("3120379A001PB0", "01", check),
                       "ФИО сотрудника не совпали", created, added}
        << 0;
    QTest::newRow("middle initial in the record, none in the row")
        << person("4050681B002PB7", "Петрова", "Мария", "А") << "" << -1
        << QStringList{search, numberLine("4050681B002PB7", "01", check), found} << 2;
    QTest::newRow("blank number, found by name")
        << person("   ", "Иванов", "Иван", "Иванович") << "" << int(Answer::Yes)
        << QStringList{"Личный номер пуст, ищем по ФИО", found} << 1;
    QTest::newRow("blank number, not found by name")
        << person("   ", "Новиков", "Олег", "") << "" << -1
        << QStringList{"Личный номер пуст, ищем по ФИО", created, added} << 0;
    QTest::newRow("another category code")
        << person("3120379A001PB0", "Иванов", "Иван", "Иванович", "02") << "" << -1
        << QStringList{search, numberLine("3120379A001PB0", "02", latin),
                       numberLine("3120379A001PB0", "02", byName), created, added}
        << 0;
    QTest::newRow("two persons with one number: the first is taken")
        << person("3120379A001PB0", "Смирнов", "Иван", "Иванович")
        << "insert into third_pu (id, package_id, insurance_number, last_name, first_name,"
           " middle_name, category_code) values (20, 1, '3120379A001PB0', 'Смирнов', 'Иван',"
           " 'Иванович', '01')"
        << -1
        << QStringList{search, numberLine("3120379A001PB0", "01", check),
                       "ФИО сотрудника не совпали", created, added}
        << 0;
    QTest::newRow("only persons of the current pack are searched")
        << person("6010185D004PB2", "Козлов", "Андрей", "Сергеевич") << "" << -1
        << QStringList{search, numberLine("6010185D004PB2", "01", latin),
                       numberLine("6010185D004PB2", "01", byName), created, added}
        << 0;
}

void TestMerge::matchingPersons()
{
    QFETCH(QString, record);
    QFETCH(QString, sql);
    QFETCH(int, confirmation);
    QFETCH(QStringList, log);
    QFETCH(int, person);

    Merge merge(pack({record, month(12, "777,77")}), sql);
    QVERIFY(merge.run(0, ExperienceMode::Replace, confirmation));
    QVERIFY(merge.dialogs.scriptDone());

    const PersonFields fields = PersonFields::fromRecord(PackFormat::Fields(record));
    const QStringList expected = QStringList{"", "Сотрудник: " + fields.joined()} + log
        + QStringList{"Загружаем данные о начислениях и взносах"};
    QCOMPARE(merge.walkLog(), expected);

    const qlonglong id = person ? person : merge.one("select max(id) from third_pu").toLongLong();
    QCOMPARE(merge.currentPerson(), id);
    QCOMPARE(merge.rows("select third_pu_id from third_pu_payments where payment_sum = 777.77"),
             QStringList{QString::number(id)});
    if (person == 0) {
        // A new person keeps the record's texts as read, with the number as the search left it.
        QString number = fields.insuranceNumber;
        if (!log.contains(u"Личный номер пуст, ищем по ФИО"))
            number = PersonalNumber::latinized(number);
        QCOMPARE(merge.one(QString("select package_id, insurance_number, last_name, first_name,"
                                   " middle_name, category_code from third_pu where id = %1")
                               .arg(id)),
                 QStringList({"1", number, fields.lastName, fields.firstName, fields.middleName,
                              fields.categoryCode})
                     .join(u'|'));
    }
}

void TestMerge::confirmationQuestionIsBuiltOfFiveParts()
{
    Merge merge(pack({person("", "Петрова", "Мария", "", "01")}));
    QVERIFY(merge.run(0, ExperienceMode::Replace, int(Answer::Yes)));
    QCOMPARE(merge.dialogs.shown.last(),
             QString("Confirm: Ищем сотрудника  Петрова Мария  01\r"
                     "Найден сотрудник 4050681B002PB7 Петрова Мария  01\r"
                     "Это правильная запись?"));
}

void TestMerge::createdPersonHasTwelveMonthsAndIsCurrent()
{
    // The pack has no month line, so the twelve rows checked below come from creating the person
    // alone. К, Р and В in the number are Cyrillic and have to be stored as K, P and B.
    Merge merge(pack({person("8030387К006РВ5", "Новиков", "Олег", "Игоревич")}));
    QVERIFY(merge.run(0));
    const QString id = merge.one("select max(id) from third_pu");
    QCOMPARE(merge.one("select insurance_number || '|' || third_pu_original_id || '|' || is_changed"
                       " from third_pu where id = "
                       + id),
             "8030387K006PB5|" + id + "|0");
    // Expected rows for months 1 to 12, with the new id both as owner and as original id. The
    // query sorts by row id, so the months must also have been inserted in this order.
    QStringList months;
    for (int m = 1; m <= 12; ++m)
        months << QString("%1|%2|%2|исходная").arg(m).arg(id);
    QCOMPARE(merge.rows("select month, third_pu_id, third_pu_original_id, note"
                        " from third_pu_payments where third_pu_id = "
                        + id + " order by id"),
             months);
    QCOMPARE(merge.currentPerson(), id.toLongLong());
    // The pack had three persons. The fourth shows that the list was read again or extended after
    // the insert, so later records can find the new person in it.
    QCOMPARE(merge.session.database().persons.rowCount(), 4);
}

void TestMerge::createdPersonIsFoundByALaterRecord()
{
    const QString novikov = person("8030387F006PB5", "Новиков", "Олег", "Игоревич");
    Merge merge(
        pack({novikov, month(1, "11"), month(5, "55"), novikov, month(1, "22"), month(5, "66")}));
    // Months 1 to 3 are kept, but only for persons who were found. The first record creates
    // Новиков, so 11 and 55 are both written. The second finds him by number: month 1 keeps 11,
    // while month 5 changes from 55 to 66.
    QVERIFY(merge.run(3));
    const QString id = merge.one("select max(id) from third_pu");
    QCOMPARE(merge.rows("select payment_sum from third_pu_payments where third_pu_id = " + id
                        + " and month in (1, 5) order by month"),
             QStringList({"11", "66"}));
    QCOMPARE(merge.walkLog().count("Сотрудник найден"), 1);
    QCOMPARE(merge.one("select count(*) from third_pu where insurance_number = '8030387F006PB5'"),
             QString("1"));
}

void TestMerge::createdPersonIsTheRowTheEngineAdded()
{
    // The outside program copies every new person into another pack: after the insert the
    // largest id of the table is the copy, not the new person.
    Merge merge(pack({person("8030387F006PB5", "Новиков", "Олег", "Игоревич"), month(5, "555"),
                      experience("01.01.2019", "31.12.2019")}),
                "create trigger copy after insert on third_pu when new.package_id <> 3 begin"
                " insert into third_pu (package_id, last_name) values (3, 'Копия'); end");
    QVERIFY(merge.run(0));
    // The new person is looked up by name here. The largest id, which other tests use, would give
    // the copy made by the trigger.
    const QString id = merge.one("select id from third_pu where last_name = 'Новиков'");
    const QString copy = merge.one("select id from third_pu where last_name = 'Копия'");
    // Confirms the premise of the test: the copy really has the larger id. Code that took the
    // largest id of the table for the new person would pick it.
    QVERIFY(copy.toLongLong() > id.toLongLong());
    QCOMPARE(merge.currentPerson(), id.toLongLong());
    QCOMPARE(merge.one("select third_pu_original_id from third_pu where id = " + id), id);
    // Month 4 has no line and stays at 0; month 5 has the amount from the file. Together they show
    // that the new person has its own month rows and that the line found them.
    QCOMPARE(merge.rows("select month, payment_sum from third_pu_payments where third_pu_id = " + id
                        + " and month in (4, 5) order by month"),
             QStringList({"4|0", "5|555"}));
    QCOMPARE(merge.one("select count(*) from third_pu_experience where third_pu_id = " + id), "1");
    // Nothing went to the copy.
    QCOMPARE(merge.rows("select third_pu_original_id from third_pu where id = " + copy),
             QStringList{"NULL"});
    QCOMPARE(merge.one("select count(*) from third_pu_payments where third_pu_id = " + copy), "0");
}

void TestMerge::createdPersonThatLeavesThePackIsAFailure()
{
    // The outside program moves every new person to another pack: the new row is not among
    // the persons of this pack, so the lines that follow have no person to go to.
    Merge merge(
        pack({Ivanov, person("8030387F006PB5", "Новиков", "Олег", "Игоревич"), month(5, "555")}),
        "create trigger away after insert on third_pu begin"
        " update third_pu set package_id = 2 where id = new.id; end");
    // Ivanov's record comes first, so a valid current person exists when the new one disappears
    // from the list. The comparison with this snapshot shows that nothing of the run was left in
    // the database.
    const QStringList before = merge.allRows();
    try {
        merge.run(0);
        QFAIL("the run went on");
    } catch (const Failure& failure) {
        QVERIFY2(failureText(failure).startsWith("Новый сотрудник с id "),
                 qPrintable(failureText(failure)));
    }
    QCOMPARE(merge.allRows(), before);
    // 105 is the stored amount. Had the walk gone on with the person it had before, the line with
    // 555 would have landed in Ivanov's month 5.
    QCOMPARE(
        merge.one("select payment_sum from third_pu_payments where third_pu_id = 1 and month = 5"),
        QString("105"));
}

// Ids past 2^53: the new person's id and the id before it are one and the same double.
void TestMerge::createdPersonWithALargeIdGetsItsOwnLines_data()
{
    QTest::addColumn<qlonglong>("before"); // the largest id in the pack; the new person's is next

    // A double has 53 bits for the digits, so 9007199254740993 rounds to 9007199254740992. An id
    // that passed through a double anywhere on its way would name the neighbour instead of the new
    // person. The second value repeats the case far above that limit.
    QTest::newRow("2^53") << qlonglong(9007199254740992);
    QTest::newRow("2^62") << qlonglong(4611686018427387904);
}

void TestMerge::createdPersonWithALargeIdGetsItsOwnLines()
{
    QFETCH(qlonglong, before);
    const QString other = QString::number(before);
    const QString created = QString::number(before + 1);
    // The SQL puts a person with the largest id into the current pack and gives it a month row for
    // each of Ivanov's, all with the amount 7. SQLite hands out the next id, before + 1, to the
    // created person, so a rounded id would hit rows that exist and can be checked.
    Merge merge(pack({person("8030387F006PB5", "Новиков", "Олег", "Игоревич"), month(5, "555"),
                      experience("01.01.2019", "31.12.2019")}),
                "insert into third_pu (id, package_id, insurance_number, last_name, first_name,"
                " category_code) values ("
                    + other
                    + ", 1, '7000000A001PB1', 'Старый', 'Олег', '01');"
                      " insert into third_pu_payments (third_pu_id, month, payment_sum)"
                      " select "
                    + other + ", month, 7 from third_pu_payments where third_pu_id = 1;");
    QVERIFY(merge.run(0));
    QCOMPARE(merge.one("select id from third_pu where last_name = 'Новиков'"), created);
    QCOMPARE(merge.currentPerson(), before + 1);
    QCOMPARE(merge.rows("select month, payment_sum from third_pu_payments where third_pu_id = "
                        + created + " and month in (4, 5) order by month"),
             QStringList({"4|0", "5|555"}));
    QCOMPARE(merge.one("select count(*) from third_pu_experience where third_pu_id = " + created),
             "1");
    // The person before it is left as it was.
    QCOMPARE(merge.rows("select distinct payment_sum from third_pu_payments where third_pu_id = "
                        + other),
             QStringList{"7"});
    QCOMPARE(merge.one("select count(*) from third_pu_experience where third_pu_id = " + other),
             "0");
}

// With a trigger on the tables a new person's twelve month rows are added right after its own
// row, before the person list reads that row and before the log says the person was added: what
// the trigger writes into the person then is in the list, and a trigger that refuses the rows
// stops the merge with the person neither logged nor counted as added.
void TestMerge::createdPersonUnderATriggerHasItsMonthsBeforeItIsListed()
{
    const QString novikov = person("8030387F006PB5", "Новиков", "Олег", "Игоревич");
    // The trigger counts the person's month rows after each insert and writes the number into the
    // person. The list can show 12 only if it reads the person after the twelfth row; reading it
    // right after the person's own insert would show an earlier state.
    Merge counted(pack({novikov, month(5, "555")}),
                  "create trigger counted after insert on third_pu_payments begin"
                  " update third_pu set order_number = (select count(*) from third_pu_payments"
                  " where third_pu_id = new.third_pu_id) where id = new.third_pu_id; end");
    QVERIFY(counted.run(0));
    // Makes sure that the list stands on the created person before its order_number is read.
    QCOMPARE(counted.session.database().persons.text(QStringLiteral("last_name")),
             QStringLiteral("Новиков"));
    QCOMPARE(counted.session.database().persons.text(QStringLiteral("order_number")),
             QStringLiteral("12"));

    // Ivanov's month 5 already has a row, so his line is an update and does not fire the insert
    // trigger. The first insert into the month table is for the new person, and that is where the
    // merge breaks off.
    Merge refused(pack({Ivanov, month(5, "555"), novikov, month(5, "555")}),
                  "create trigger refused before insert on third_pu_payments begin"
                  " select raise(abort, 'строки месяцев не принимаются'); end");
    try {
        refused.run(0);
        QFAIL("the run went on");
    } catch (const Failure& failure) {
        QVERIFY2(failureText(failure).contains("строки месяцев не принимаются"),
                 qPrintable(failureText(failure)));
    }
    // The line that announces the creation is followed directly by the one about the undone
    // changes. "Новый сотрудник добавлен" must not stand between them.
    QCOMPARE(refused.session.workLog().lines().mid(refused.session.workLog().lines().size() - 2),
             (QStringList{"Исходные данные не найдены, создаем новую запись о сотруднике",
                          "Изменения этого объединения отменены, база данных не изменилась"}));
    // After a failure the counters keep the state they had when the walk broke off: Ivanov was
    // found, and the new person was not yet counted.
    QCOMPARE(refused.session.counts().created, 0);
    QCOMPARE(refused.session.counts().foundByNumber, 1);
}

void TestMerge::latinizeNumber()
{
    QCOMPARE(PersonalNumber::latinized("АВСЕНКМОРТХУ авсенкмортху БЖ бж 1-2"),
             QString("ABCEHKMOPTXY ABCEHKMOPTXY БЖ бж 1-2"));
}

// Months 1 to N of a person who was in the pack stay; a created person gets every month.
void TestMerge::keepMonths_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<int>("keep");
    QTest::addColumn<QStringList>("payments"); // months 1..12 of the person afterwards

    // The stored amounts are 100 + month and the pack brings 1000 + month, so each value tells
    // where it came from. With 3 months kept, month 3 stays at 103 and month 4 becomes 1004.
    QStringList found;
    for (int m = 1; m <= 12; ++m)
        found << (m <= 3 ? QString::number(100 + m) : QString::number(1000 + m));
    QTest::newRow("found, keep 3") << Ivanov << 3 << found;
    QStringList all;
    for (int m = 1; m <= 12; ++m)
        all << QString::number(1000 + m);
    // A person created by this merge has no earlier data worth keeping, so months 1 to 3 are
    // written as well, although 3 months are to be kept.
    QTest::newRow("created, keep 3")
        << person("8030387F006PB5", "Новиков", "Олег", "Игоревич") << 3 << all;
    QTest::newRow("found, keep 12")
        << Ivanov << 12 << QStringList{"101", "102", "103", "104", "105", "106",
                                       "107", "108", "109", "110", "111", "112"};
}

void TestMerge::keepMonths()
{
    QFETCH(QString, record);
    QFETCH(int, keep);
    QFETCH(QStringList, payments);

    QStringList lines{record};
    for (int m = 1; m <= 12; ++m)
        lines << month(m, QString::number(1000 + m));
    Merge merge(pack(lines));
    QVERIFY(merge.run(keep));
    // The id is taken from the person list, so the same query serves the person who was found and
    // the one who was created.
    const QString id = QString::number(merge.currentPerson());
    QCOMPARE(merge.rows("select payment_sum from third_pu_payments where third_pu_id = " + id
                        + " order by month"),
             payments);
}

void TestMerge::emptyAmountsAndMinWageCodes()
{
    // Months 11 and 12 of the person have no row yet: their lines insert one.
    const QString allEmpty = QStringLiteral("НЧСЛ=%1============%2=");
    // The lines made from allEmpty carry a month and at most a wage code, with nothing in the
    // amounts. Months 6 to 8 have amounts and differ in the code: two digits, one digit between
    // blanks, and none.
    Merge merge(pack({Ivanov, allEmpty.arg(4).arg(""), allEmpty.arg(5).arg("7"),
                      allEmpty.arg(11).arg("3"), allEmpty.arg(12).arg(""), month("6", "5", "12"),
                      month("7", "5", " 4 "), month("8", "5", "")}),
                "delete from third_pu_payments where third_pu_id = 1 and month > 10");
    QVERIFY(merge.run(0));
    const QString columns = QStringLiteral(
        "month, min_wage_code, payment_sum, aid_sum, ins_accrued_contrib_worker,"
        " ins_accrued_contrib_pension, ins_accrued_contrib_social, ins_paid_contrib_worker,"
        " ins_paid_contrib_payer, ins_pay_percent_worker, ins_pay_percent_pension,"
        " ins_pay_percent_social, third_pu_id, third_pu_original_id, note");
    // Months 1, 2, 3, 9 and 10 have no line in the pack and are left out. Seven rows remain: 4 to
    // 8 were updated, 11 and 12 inserted.
    const QStringList rows = merge.rows("select " + columns
                                        + " from third_pu_payments where third_pu_id = 1"
                                          " and month not in (1, 2, 3, 9, 10)"
                                          " order by month");
    // A one-digit code gets a zero in front, 7 to 07. The blanks around a code are stored too, so
    // " 4 " becomes "0 4 ". In months 11 and 12 the rates are 1, 28 and 6 although the lines give
    // no values: a month line writes them even when it is blank.
    QCOMPARE(rows,
             QStringList({
                 // Existing rows: empty values leave their columns alone.
                 "4|01|104|0|1.04|28|6|1|34|1|28|6|1|1|исходная",
                 "5|07|105|0|1.05|28|6|1|34|1|28|6|1|1|исходная",
                 "6|12|5|0|10|280|60|10|340|1|28|6|1|1|исходная",
                 "7|0 4 |5|0|10|280|60|10|340|1|28|6|1|1|исходная",
                 "8|01|5|0|10|280|60|10|340|1|28|6|1|1|исходная",
                 // New rows: empty values are left out and the defaults stand.
                 "11|03|0|0|0|0|0|0|0|1|28|6|1|1|исходная",
                 "12|NULL|0|0|0|0|0|0|0|1|28|6|1|1|исходная",
             }));
}

// A value that stops the merge stops it before the month is tested against the months kept,
// and nothing of the merge stays. The failure names the line in the file (lines of every kind
// count), the record as the file gives it, and the text as the file holds it, its comma a comma.
// Every text that the readers refuse is in the pack-format tests; these are the ways to the
// merge's failure.
void TestMerge::unreadableValuesStopTheMerge_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("keep");
    QTest::addColumn<QString>("message");

    const auto outOfRange = [](const QString& text) {
        return inIvanov(5) + QString("номер месяца \"%1\" вне диапазона 1-12.").arg(text);
    };
    QTest::newRow("month zero, nothing kept")
        << pack({Ivanov, month(5, "55"), month("0")}) << 0 << outOfRange("0");
    QTest::newRow("month zero, would be kept")
        << pack({Ivanov, month(5, "55"), month("0")}) << 3 << outOfRange("0");
    QTest::newRow("month thirteen")
        << pack({Ivanov, month(5, "55"), month("13")}) << 0 << outOfRange("13");
    QTest::newRow("negative month")
        << pack({Ivanov, month(5, "55"), month("-3")}) << 12 << outOfRange("-3");
    QTest::newRow("month with leading blanks")
        << pack({Ivanov, month(5, "55"), month("  99")}) << 0 << outOfRange("  99");

    const auto noWholeNumber = [](const QString& text) {
        return inIvanov(5) + QString("номер месяца \"%1\" не является целым числом.").arg(text);
    };
    for (const char* text : {"7 ", "", "1.0", "99999999999"})
        QTest::newRow(qPrintable("month \"" + QString(text) + "\", would be kept"))
            << pack({Ivanov, month(5), month(text)}) << 12 << noWholeNumber(text);
    QTest::newRow("month with a Cyrillic letter")
        << pack({Ivanov, month(5), month("1а")}) << 12 << noWholeNumber("1а");

    for (const char* text : {"1,234,5", "1.234,5", "12a", "1 000", "+5", "1e5", "inf"})
        QTest::newRow(qPrintable("amount \"" + QString(text) + "\""))
            << pack({Ivanov, month(5, text), month(6, "66")}) << 0
            << inIvanov(4) + "сумма \"" + text + "\" не является числом.";
    QTest::newRow("amount after the payment sum")
        << pack({Ivanov, month("3", "1500,00", "1", "15.00.00")}) << 0
        << inIvanov(4) + "сумма \"15.00.00\" не является числом.";
    QTest::newRow("a later record")
        << pack({Ivanov, month(1), experience("01.01.2019", "31.12.2019"), "",
                 person("5111290C003PB8", "Сидоров", "Пётр", "Павлович", "02", "К"), month(2),
                 person("4050681В002РВ7", "Петрова", "Мария", ""), month(3), month("7 ")})
        << 0
        << "Строка 11 файла пачки (сотрудник 4050681В002РВ7 Петрова Мария): номер месяца \"7 \""
           " не является целым числом.";
    QTest::newRow("record without a number")
        << pack({person("  ", "Новиков", "Олег", " "), month(3, " 1 500,00 ")}) << 0
        << "Строка 4 файла пачки (сотрудник Новиков Олег): сумма \" 1 500,00 \" не является"
           " числом.";
}

void TestMerge::unreadableValuesStopTheMerge()
{
    QFETCH(QStringList, lines);
    QFETCH(int, keep);
    QFETCH(QString, message);

    Merge merge(lines);
    // Taken before the run and compared after it. Rows with a good month line ahead of the bad one
    // show that an amount already accepted does not stay either.
    const QStringList before = merge.allRows();
    try {
        merge.run(keep);
        QFAIL("the merge went on");
    } catch (const Failure& failure) {
        QCOMPARE(failureText(failure), message);
    }
    QCOMPARE(merge.allRows(), before);
}

// The amounts as the file writes them reach the rows as numbers.
void TestMerge::amountsAreStoredAsNumbers()
{
    // Three spellings: a decimal comma, a negative amount with blanks around it, and a comma with
    // no digits after it. They come out as 1500.5, -12.25 and 5.
    Merge merge(pack({Ivanov, month(4, "1500,50"), month(5, " -12.25 "), month(6, "5,")}));
    QVERIFY(merge.run(0));
    QCOMPARE(merge.rows("select payment_sum from third_pu_payments"
                        " where third_pu_id = 1 and month between 4 and 6 order by month"),
             QStringList({"1500.5", "-12.25", "5"}));
}

void TestMerge::failureUndoesTheWholeMerge()
{
    // Writes of every kind come before the failure in the last record: updated months, a
    // created person with its twelve rows, periods deleted in replace mode and added.
    Merge merge(pack({Ivanov, month(1, "11"), experience("01.01.2019", "31.01.2019"),
                      person("8030387F006PB5", "Новиков", "Олег", "Игоревич"), month(2, "22"),
                      month(3, "1,2,3"), month(4, "44")}));
    // The rows and the length of the person list are noted separately, because the list lives in
    // memory: undoing the changes in the database does not by itself remove a created person from
    // it.
    const QStringList before = merge.allRows();
    const int persons = merge.session.database().persons.rowCount();
    try {
        merge.run(0);
        QFAIL("the run went on");
    } catch (const Failure& failure) {
        QCOMPARE(failureText(failure),
                 QString("Строка 8 файла пачки (сотрудник 8030387F006PB5 Новиков Олег Игоревич):"
                         " сумма \"1,2,3\" не является числом."));
    }
    QCOMPARE(merge.allRows(), before);
    QCOMPARE(merge.session.workLog().lines().last(),
             QString("Изменения этого объединения отменены, база данных не изменилась"));
    // Logged once only, however many kinds of writes had to be undone. The count depends on
    // walkLog keeping the last line of a run that has no summary.
    QCOMPARE(
        merge.walkLog().count("Изменения этого объединения отменены, база данных не изменилась"),
        1);
    // The person list shows what the file holds again: the created person is gone.
    QCOMPARE(merge.session.database().persons.rowCount(), persons);
    // A transaction left open would take in the writes of the next run, which could then be lost
    // with it. The same check after that run shows that its own transaction was ended.
    QVERIFY(!merge.session.database().connection.inTransaction());

    // The next run starts again from the first line of the file, and its writes are kept.
    merge.rewritePack(pack({Ivanov, month(4, "44")}));
    QVERIFY(merge.run(0));
    QCOMPARE(
        merge.one("select payment_sum from third_pu_payments where third_pu_id = 1 and month = 4"),
        QString("44"));
    QVERIFY(!merge.session.database().connection.inTransaction());
}

namespace {
// SQL that gives the month rows a month column declared as type (none when empty), rows kept.
QString paymentsWithMonth(const QString& type)
{
    // The table is renamed, made again with the wanted month column and filled by "select *",
    // which copies by position. The columns therefore have to stand in the same order as in the
    // fixture's table. Row ids are copied as well. The text ends in a semicolon so that a caller
    // can append more statements.
    return "alter table third_pu_payments rename to old_payments;"
           " create table third_pu_payments (id integer primary key autoincrement,"
           " third_pu_id integer not null, third_pu_original_id integer, month "
        + type
        + ","
          " min_wage_code varchar(2), payment_sum decimal(15,2) default 0, aid_sum decimal(15,2),"
          " ins_accrued_contrib_worker decimal(15,2), ins_accrued_contrib_pension decimal(15,2),"
          " ins_accrued_contrib_social decimal(15,2), ins_paid_contrib_worker decimal(15,2),"
          " ins_paid_contrib_payer decimal(15,2), ins_pay_percent_worker integer,"
          " ins_pay_percent_pension integer, ins_pay_percent_social integer,"
          " note varchar(100) default 'исходная');"
          " insert into third_pu_payments select * from old_payments; drop table old_payments;";
}
} // namespace

void TestMerge::sameRowsWithAndWithoutChildIndexes_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("keep");
    QTest::addColumn<bool>("add");
    QTest::addColumn<QString>("check"); // a query on the merged rows
    QTest::addColumn<QStringList>("expected");

    const QString Petrova = person("4050681B002PB7", "Петрова", "Мария", "");
    const QString Novikov = person("8030387F006PB5", "Новиков", "Олег", "Игоревич");
    QStringList year{Ivanov};
    for (int m = 1; m <= 12; ++m)
        year << month(m, QString::number(1000 + m));
    year << experience("01.01.2019", "30.06.2019") << experience("01.07.2019", "31.12.2019");
    const QString personOne
        = "select month, payment_sum from third_pu_payments where third_pu_id = 1"
          " order by id";
    QStringList kept3;
    for (int m = 1; m <= 12; ++m)
        kept3 << QStringLiteral("%1|%2").arg(m).arg(m <= 3 ? 100 + m : 1000 + m);
    QStringList keptNone;
    for (int m = 1; m <= 12; ++m)
        keptNone << QStringLiteral("%1|%2").arg(m).arg(1000 + m);

    QTest::newRow("existing person, keep 0, replace")
        << "" << pack(year) << 0 << false << personOne << keptNone;
    QTest::newRow("existing person, keep 3, add")
        << "" << pack(year) << 3 << true << personOne << kept3;
    QTest::newRow("new persons")
        << ""
        << pack({Novikov, month(2, "22"), experience("01.01.2019", "31.12.2019"),
                 person("9999999Z999PB9", "Новая", "Анна", ""), month(12, "1212")})
        << 0 << false
        << "select p.last_name, m.month, m.payment_sum from third_pu_payments m"
           " join third_pu p on p.id = m.third_pu_id where p.id > 6 and m.payment_sum > 0"
        << QStringList{"Новиков|2|22", "Новая|12|1212"};
    // A new person's months are written once its record is read: a month given twice keeps
    // what the second line leaves blank, a blank line still writes the rates, and neither a
    // skipped record nor a record without month lines nor the end of the file loses a month.
    QTest::newRow("new persons, months given twice, in part, blank")
        << ""
        << pack({Novikov, month(3, "300"), "НЧСЛ=3=333=", "НЧСЛ=7=",
                 experience("01.01.2019", "31.12.2019"), "ПРОЧЕЕ=1=", month(9, "900"),
                 person("1111111A111PB1", "Пропущен", "Петр", "", "01", "Н"), month(4, "444"),
                 person("7777777Z777PB7", "Безмесяцев", "Иван", ""),
                 person("9999999Z999PB9", "Новая", "Анна", ""), month(12, "1212"), month(1, "11")})
        << 3 << true
        << "select p.last_name, m.month, m.min_wage_code, m.payment_sum,"
           " m.ins_accrued_contrib_worker, m.ins_pay_percent_worker from third_pu_payments m"
           " join third_pu p on p.id = m.third_pu_id where p.id > 6"
           " and (m.month in (3, 7, 9) or p.last_name = 'Новая' and m.month in (1, 2, 12))"
           " order by m.id"
        << QStringList{
               "Новиков|3|01|333|10|1",   "Новиков|7|NULL|0|0|1",    "Новиков|9|01|900|10|1",
               "Безмесяцев|3|NULL|0|0|0", "Безмесяцев|7|NULL|0|0|0", "Безмесяцев|9|NULL|0|0|0",
               "Новая|1|01|11|10|1",      "Новая|2|NULL|0|0|0",      "Новая|3|NULL|0|0|0",
               "Новая|7|NULL|0|0|0",      "Новая|9|NULL|0|0|0",      "Новая|12|01|1212|10|1"};
    QTest::newRow("two rows for one month")
        << "insert into third_pu_payments (third_pu_id, month, payment_sum) values (1, 5, 7)"
        << pack({Ivanov, month(5, "555")}) << 0 << false
        << "select payment_sum from third_pu_payments where third_pu_id = 1 and month = 5"
        << QStringList{"555", "555"};
    // The outside program's month column may hold texts: "month = 3" selects '3', not '03',
    // and a month line for 4 then finds no row and inserts one.
    QTest::newRow("month column of texts")
        << paymentsWithMonth("text")
            + " update third_pu_payments set month = '03' where third_pu_id = 1 and month = '4'"
        << pack({Ivanov, month(3, "333"), month(4, "444")}) << 0 << false
        << "select month, payment_sum from third_pu_payments where third_pu_id = 1"
           " and month in ('3', '03', '4') order by id"
        << QStringList{"3|333", "03|104", "4|444"};
    // A column without a type keeps what it is given: 3.0 equals 3, the text '5' does not.
    QTest::newRow("month column without a type")
        << paymentsWithMonth("")
            + " update third_pu_payments set month = 3.0 where third_pu_id = 1 and month = 3;"
              " update third_pu_payments set month = '5' where third_pu_id = 1 and month = 5"
        << pack({Ivanov, month(3, "333"), month(5, "555")}) << 0 << false
        << "select typeof(month), month, payment_sum from third_pu_payments where third_pu_id = 1"
           " and month in (3, 5, '5') order by id"
        << QStringList{"real|3|333", "text|5|105", "integer|5|555"};
    QTest::newRow("person without month rows")
        << "delete from third_pu_payments where third_pu_id = 2"
        << pack({Petrova, month(1, "11"), month(2, "22")}) << 0 << false
        << "select month, payment_sum from third_pu_payments where third_pu_id = 2 order by id"
        << QStringList{"1|11", "2|22"};
    QTest::newRow("created early, matched again later")
        << ""
        << pack({Novikov, month(2, "22"), month(5, "55"), experience("01.01.2019", "31.03.2019"),
                 Ivanov, month(6, "66"), Novikov, month(2, "2222"), month(5, "5555"),
                 experience("01.04.2019", "31.12.2019")})
        << 3 << false
        << "select m.month, m.payment_sum from third_pu_payments m join third_pu p on p.id ="
           " m.third_pu_id where p.last_name = 'Новиков' and m.month in (2, 5)"
           " union all select start_date, end_date from third_pu_experience e join third_pu p"
           " on p.id = e.third_pu_id where p.last_name = 'Новиков'"
        << QStringList{"2|22", "5|5555", "01.04.2019|31.12.2019"};
}

void TestMerge::sameRowsWithAndWithoutChildIndexes()
{
    QFETCH(QString, setup);
    QFETCH(QStringList, lines);
    QFETCH(int, keep);
    QFETCH(bool, add);
    QFETCH(QString, check);
    QFETCH(QStringList, expected);

    // Indexed by the value of the schema, which requires Bare and Indexed to be 0 and 1. Another
    // schema in the loop needs a larger array.
    QStringList merged[2];
    for (const Fixtures::Schema schema : {Fixtures::Schema::Bare, Fixtures::Schema::Indexed}) {
        Merge merge(lines, setup, schema);
        QVERIFY(merge.run(keep, add ? ExperienceMode::Add : ExperienceMode::Replace));
        QCOMPARE(merge.rows(check), expected);
        merged[int(schema)] = merge.allRows();
    }
    // The check query covers only the rows a case is about. Here the complete contents have to
    // agree, so a difference in a row that nobody asked for shows as well.
    QCOMPARE(merged[0], merged[1]);

    // A trigger on one of the tables, one that the merge never fires: the rows are then looked
    // up at each line, and they come out the same.
    const QString trigger = QStringLiteral(
        "create trigger unrelated after delete on third_pu begin select 1; end;");
    // The semicolon separates the trigger from the setup, which may end without one. An empty
    // setup only leaves an empty statement in front.
    Merge triggered(lines, setup + u';' + trigger);
    QVERIFY(triggered.run(keep, add ? ExperienceMode::Add : ExperienceMode::Replace));
    QCOMPARE(triggered.rows(check), expected);
    QCOMPARE(triggered.allRows(), merged[0]);
}

// Rows that the outside program's triggers make while the merge runs are the person's rows like
// any other: a month line writes every row of its person and month, a record in replace mode
// deletes every period of its person.
void TestMerge::rowsMadeByTriggersAreWritten_data()
{
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("check"); // a query on the merged rows
    QTest::addColumn<QStringList>("expected");

    const QString Novikov = person("8030387F006PB5", "Новиков", "Олег", "Игоревич");
    // The trigger adds a month 5 row when the person is inserted, and the merge then adds its own
    // twelve, so month 5 has two rows. The line has to write both, which fails if the walk relies
    // only on the rows it inserted itself.
    QTest::newRow("month row made for a new person")
        << "create trigger months after insert on third_pu begin"
           " insert into third_pu_payments (third_pu_id, month, note)"
           " values (new.id, 5, 'триггер'); end"
        << pack({Novikov, month(5, "555"), month(6, "666")})
        << "select m.month, m.note, m.payment_sum from third_pu_payments m join third_pu p"
           " on p.id = m.third_pu_id where p.last_name = 'Новиков' and m.month in (5, 6)"
           " order by m.id"
        << QStringList{"5|триггер|555", "5|исходная|555", "6|исходная|666"};
    // Creating Новиков adds a row to Ivanov, whose record comes next. Month rows read for the
    // whole pack at the start of the merge would lack it, and the 555 would reach only one of the
    // two.
    QTest::newRow("month row made for an existing person")
        << "create trigger months after insert on third_pu begin"
           " insert into third_pu_payments (third_pu_id, month, note) values (1, 5, 'триггер');"
           " end"
        << pack({Novikov, Ivanov, month(5, "555")})
        << "select note, payment_sum from third_pu_payments where third_pu_id = 1 and month = 5"
           " order by id"
        << QStringList{"исходная|555", "триггер|555"};
    // The condition on the activity code keeps the trigger from copying its own copies. Ivanov's
    // second record has to delete the first period together with its copy, then add its own, which
    // the trigger copies again.
    QTest::newRow("period copied, replaced by a later record")
        << "create trigger copies after insert on third_pu_experience"
           " when new.activity_code <> 'КОПИЯ' begin"
           " insert into third_pu_experience (third_pu_id, start_date, end_date, activity_code)"
           " values (new.third_pu_id, new.start_date, new.end_date, 'КОПИЯ'); end"
        << pack({Ivanov, experience("01.01.2019", "30.06.2019"), Ivanov,
                 experience("01.07.2019", "31.12.2019")})
        << "select start_date, activity_code from third_pu_experience where third_pu_id = 1"
           " order by id"
        << QStringList{"01.07.2019|ОБЩ", "01.07.2019|КОПИЯ"};
}

void TestMerge::rowsMadeByTriggersAreWritten()
{
    QFETCH(QString, trigger);
    QFETCH(QStringList, lines);
    QFETCH(QString, check);
    QFETCH(QStringList, expected);

    Merge merge(lines, trigger);
    QVERIFY(merge.run(0, ExperienceMode::Replace));
    QCOMPARE(merge.rows(check), expected);
}

void TestMerge::experienceModes()
{
    // One person comes up twice, so that what the second record does to the periods of the first
    // can be seen. The dates with blanks around them are longer than eight characters and are
    // stored with their blanks.
    const QStringList lines = pack({
        Ivanov,
        experience("01.01.2019", "30.06.2019"),
        experience("01.07.19", "31.12.2019"), // eight characters: only logged
        experience(" 01.07.2019 ", "31.12.2019 ", "ДОП"),
        Ivanov, // the same person again
        experience("01.02.2019", "28.02.2019"),
    });
    const QString periods = QStringLiteral(
        "select start_date, end_date, activity_code, third_pu_original_id from third_pu_experience"
        " where third_pu_id = 1 order by id");

    Merge replace(lines);
    QVERIFY(replace.run(0, ExperienceMode::Replace));
    // The second record deleted what the first one wrote.
    QCOMPARE(replace.rows(periods), QStringList{"01.02.2019|28.02.2019|ОБЩ|1"});
    // Four period lines are logged, though only three are written: the log line comes for the
    // short date as well.
    QCOMPARE(replace.walkLog().count("Загружаем сведения о стаже"), 4);
    // Replacing is limited to the person of the record. The stored period of person 2, who is not
    // in the pack, stays.
    QCOMPARE(replace.one("select count(*) from third_pu_experience where third_pu_id = 2"),
             QString("1"));

    // Add mode is run twice on the same pack. Nothing is compared with what is already there, so
    // the three periods are added a second time after the two that the demo database holds.
    Merge add(lines);
    QVERIFY(add.run(0, ExperienceMode::Add));
    QVERIFY(add.run(0, ExperienceMode::Add));
    const QStringList stored = {"01.01.2019|31.03.2019|ОБЩ|1", "01.04.2019|31.12.2019|ОБЩ|1"};
    const QStringList once = {"01.01.2019|30.06.2019|ОБЩ|1", " 01.07.2019 |31.12.2019 |ДОП|1",
                              "01.02.2019|28.02.2019|ОБЩ|1"};
    QCOMPARE(add.rows(periods), stored + once + once);
}

void TestMerge::skippedRecordsWriteNothing()
{
    Merge merge(pack({
        month(1, "1"), // before any person
        Ivanov,
        month(2, "2"),
        person("4050681B002PB7", "Петрова", "Мария", "", "01", "К"),
        month(3, "3"),
        experience("01.01.2019", "31.01.2019"),
        "<ПУ-3=И", // no "=" after the mark: the mark reads as empty
        month(4, "4"),
        "  НЧСЛ=5=5=", // the key word must stand first
        "нчсл=6=6=",
    }));
    QVERIFY(merge.run(0));
    QCOMPARE(merge.rows("select payment_sum from third_pu_payments where third_pu_id in (1, 2)"
                        " and month <= 6 order by third_pu_id, month"),
             QStringList({"101", "2", "103", "104", "105", "106", "201", "202", "203", "204", "205",
                          "206"}));
    const QStringList log = merge.walkLog();
    QCOMPARE(log.mid(log.size() - 4),
             QStringList({"", "Пропущена запись, не отмеченная как (И)сходящая", "",
                          "Пропущена запись, не отмеченная как (И)сходящая"}));
    // Ivanov's periods went with his record; Petrova's stored one stays, the skipped line
    // added nothing.
    QCOMPARE(merge.rows("select third_pu_id from third_pu_experience"), QStringList{"2"});
}

void TestMerge::summaryCountsEveryKindOfRecord()
{
    // The demo pack (Ivanov by number, Petrova after the Latin retry, Sidorov's record skipped,
    // Novikov created), then Sidorov found by name and a second skipped record.
    Merge merge(Fixtures::demoPackLines()
                + QStringList{person("9999999X999PB9", "Сидоров", "Пётр", "Павлович", "02"),
                              month(2), month(5),
                              experience("01.01.19", "31.12.2019"), // eight characters: not written
                              person("3120379A001PB0", "Иванов", "Иван", "", "01", "К"), month(6),
                              experience("01.01.2019", "31.12.2019")});
    QVERIFY(merge.run(3, ExperienceMode::Replace, int(Answer::Yes)));

    MergeCounts expected;
    expected.persons = 6;
    expected.skipped = 2;
    expected.foundByNumber = 2;
    expected.foundAfterLatin = 1;
    expected.foundByName = 1;
    expected.created = 1;
    expected.monthLines = 9 + 1 + 3 + 1; // Ivanov 4-12, Petrova 12, Novikov 1-3, Sidorov 5
    expected.monthsKept = 3 + 1;         // Ivanov 1-3, Sidorov 2
    expected.experienceLines = 2;        // Ivanov's and Novikov's
    QCOMPARE(merge.session.counts(), expected);
    const QStringList& log = merge.session.workLog().lines();
    QCOMPARE(log.mid(log.size() - 4),
             QStringList(
                 {"", "Итого: записей о сотрудниках прочитано 6, из них пропущено не исходящих 2",
                  "Итого: сотрудников найдено по личному номеру 2 (из них после замены букв"
                  " на латинские 1), найдено по ФИО 1, создано 1",
                  "Итого: строк начислений записано 14, оставлено за сохраняемые месяцы 4,"
                  " периодов стажа записано 2"}));
    // The figures are what the file holds.
    QCOMPARE(merge.one("select count(*) from third_pu"), QString("7"));
    QCOMPARE(merge.one("select count(*) from third_pu_experience where third_pu_id in (1, 7)"),
             QString("2"));

    // A run that a check stops counts nothing.
    merge.dialogs.expectNotice();
    merge.rewritePack(pack({Ivanov}, "1"));
    QCOMPARE(merge.session.mergePack({3}), Outcome::Stopped);
    QCOMPARE(merge.session.counts(), MergeCounts());
}

void TestMerge::monthLinesWithoutValuesAreNotCounted()
{
    // A value not closed by its "=" is not read: of these three lines no value is.
    Merge merge(pack({Ivanov, "НЧСЛ=1=1500,00", month(5),
                      person("8030387F006PB5", "Новиков", "Олег", "Игоревич"),
                      "НЧСЛ=2=", "НЧСЛ=3=100,00", month(4)}));
    QVERIFY(merge.run(0));
    QCOMPARE(merge.session.counts().monthLines, 2);
    QCOMPARE(merge.session.counts().monthLinesWithoutValues, 3);
    QCOMPARE(merge.one("select payment_sum from third_pu_payments where third_pu_id = 1 and "
                       "month = 1"),
             QString("101"));
    QCOMPARE(merge.one("select payment_sum from third_pu_payments where third_pu_id = 7 and "
                       "month = 3"),
             QString("0"));
    const QStringList& log = merge.session.workLog().lines();
    QCOMPARE(log.mid(log.size() - 2),
             QStringList({"Итого: строк начислений записано 2, оставлено за сохраняемые месяцы 0,"
                          " периодов стажа записано 0",
                          "Итого: строк начислений, в которых не прочитано ни одного значения, 3: "
                          "их значения не записаны (проверьте знаки «=» в этих строках)"}));
    // The reconciliation lists the months written as the summary counts them.
    QVERIFY(merge.session.reconciliation());
    const QList<Reconciliation::Person>& persons = merge.session.reconciliation()->persons;
    QCOMPARE(persons.size(), 2);
    QCOMPARE(persons[0].monthsWritten, QList<int>{5});
    QCOMPARE(persons[1].monthsWritten, QList<int>{4});
}

void TestMerge::trialRunGivesWhatTheRealRunDoes()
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
void TestMerge::stoppedMergeGivesNone()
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

// Runs the tests on a QCoreApplication, without a GUI; that is enough because the dialogs are
// scripted. The include that follows is needed because a class with Q_OBJECT is defined in this
// .cpp: its moc output has to be compiled where the class is visible.
QTEST_GUILESS_MAIN(TestMerge)
#include "test_merge.moc"
