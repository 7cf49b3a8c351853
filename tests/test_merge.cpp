// End-to-end merges: a fixture database chosen as the user chooses it, a pack file written in
// Windows-1251, the merge run, and then the rows and the work log lines.

#include "core/Failure.h"
#include "session/MergeSession.h"
#include "db/Connection.h"
#include "merge/PackFormat.h"
#include "merge/PersonMatcher.h"
#include "demo/Fixtures.h"
#include "support/CommandPath.h"
#include "support/ScriptedDialogs.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <cstring>
#include <optional>

#include <sqlite3.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

const QString Header = QStringLiteral("ЗГЛВ=1.01=ПУ-3=2019==");

QStringList pack(const QStringList& body, const QString& payer = QStringLiteral("190000001"))
{
    return QStringList{Header, QStringLiteral("ПЛАТЛ=") + payer + QStringLiteral("=ООО=")} + body;
}

QString person(const QString& number, const QString& last, const QString& first,
               const QString& middle, const QString& category = QStringLiteral("01"),
               const QString& mark = QStringLiteral("И"))
{
    return QStringLiteral("<ПУ-3=%1=1=%2=%3=%4=%5=%6=")
        .arg(mark, number, last, first, middle, category);
}

const QString Ivanov = person(QStringLiteral("3120379A001PB1"), QStringLiteral("Иванов"),
                              QStringLiteral("Иван"), QStringLiteral("Иванович"));
// The start of a failure on line n of the pack file, in a record of Ivanov.
QString inIvanov(int line)
{
    return QStringLiteral("Строка %1 файла пачки (сотрудник 3120379A001PB1 Иванов Иван Иванович): ")
        .arg(line);
}

// A month line: the payment sum, the worker's accrued contribution and the min wage code vary,
// the other amounts are fixed.
QString month(const QString& number, const QString& payment = QStringLiteral("1000,00"),
              const QString& wage = QStringLiteral("1"),
              const QString& worker = QStringLiteral("10,00"))
{
    return QStringLiteral("НЧСЛ=%1=%2=0=%3=280,00=60,00=10,00=340,00=====%4=")
        .arg(number, payment, worker, wage);
}
QString month(int number, const QString& payment = QStringLiteral("1000,00"))
{
    return month(QString::number(number), payment);
}

QString experience(const QString& start, const QString& end,
                   const QString& activity = QStringLiteral("ОБЩ"))
{
    return QStringLiteral("СТАЖ=%1=%2==%3=").arg(start, end, activity);
}

// One session on a fresh copy of the demo database, with a pack file chosen as a user would.
struct Merge {
    QTemporaryDir dir;
    QString db = QDir::toNativeSeparators(dir.filePath(QStringLiteral("data.db")));
    QString packPath = QDir::toNativeSeparators(dir.filePath(QStringLiteral("pack.txt")));
    ScriptedDialogs dialogs;
    MergeSession session{dialogs};

    explicit Merge(const QStringList& lines, const QString& sql = QString(),
                   Fixtures::Schema schema = Fixtures::Schema::Bare)
    {
        Fixtures::createDatabase(db, true, schema);
        if (!sql.isEmpty())
            Fixtures::runSql(db, sql);
        Fixtures::writePack(packPath, lines);
        dialogs.expectDatabaseFile(db);
        session.openDatabase();
        dialogs.expectPackFile(packPath);
        session.openPackFile();
        if (session.databasePath != db || session.packPath != packPath)
            throw std::runtime_error("the fixture could not be chosen");
    }

    // Another content for the chosen pack file, as another program would write it between two
    // merges. Windows lets a writer in only once the file is let go here; the next merge opens
    // it again.
    void rewritePack(const QStringList& lines)
    {
#ifdef _WIN32
        session.packFile.close();
#endif
        Fixtures::writePack(packPath, lines);
    }

    // Runs the merge; with no months to keep the warning is answered Yes. A confirmation
    // question, when one is expected, is answered with confirmation.
    bool run(int keep, ExperienceMode mode = ExperienceMode::Replace, int confirmation = -1)
    {
        session.monthsToKeep = keep;
        session.showMonthsToKeep();
        session.experienceMode = mode;
        if (keep == 0)
            dialogs.expectWarning(Answer::Yes);
        if (confirmation >= 0)
            dialogs.expectConfirmation(Answer(confirmation));
        return session.mergePack() == Outcome::Done;
    }

    // The work log from the line after the start line up to the summary.
    QStringList walkLog() const
    {
        QStringList lines = session.workLog.lines();
        while (!lines.isEmpty() && lines.last().startsWith(u"Итого:"))
            lines.removeLast();
        if (lines.size() < session.workLog.lines().size())
            lines.removeLast(); // the empty line before the summary
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (lines[i].startsWith(u"Начало загрузки данных"))
                return lines.mid(i + 1);
        }
        return {};
    }

    // Rows through the session's own connection, which holds the file for itself.
    QStringList rows(const QString& sql)
    {
        Statement query(session.database.connection, sql);
        QStringList result;
        while (query.step()) {
            QStringList cells;
            for (int c = 0; c < query.columnCount(); ++c) {
                const QVariant value = query.value(c);
                cells.append(value.isNull() ? QStringLiteral("NULL") : value.toString());
            }
            result.append(cells.join(u'|'));
        }
        return result;
    }
    QString one(const QString& sql)
    {
        const QStringList found = rows(sql);
        return found.isEmpty() ? QString() : found.first();
    }
    // Every row of the three tables that a merge writes, in a stable order.
    QStringList allRows()
    {
        QStringList all;
        for (const char* table : {"third_pu", "third_pu_payments", "third_pu_experience"})
            all += rows(QStringLiteral("select * from %1 order by id").arg(QLatin1String(table)));
        return all;
    }
    qlonglong currentPerson() const
    {
        return session.database.persons.value(QStringLiteral("id")).toLongLong();
    }
};

} // namespace

class TestMerge : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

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
    void monthsOutOfRange_data();
    void monthsOutOfRange();
    void amountTexts_data();
    void amountTexts();
    void amountsReadAsTheLibraryReadsThem();
    void monthTexts_data();
    void monthTexts();
    void unreadableValuesNameTheLineAndTheRecord_data();
    void unreadableValuesNameTheLineAndTheRecord();
    void failureUndoesTheWholeMerge();
    void sameRowsWithAndWithoutChildIndexes_data();
    void sameRowsWithAndWithoutChildIndexes();
    void rowsMadeByTriggersAreWritten_data();
    void rowsMadeByTriggersAreWritten();
    void experienceModes();
    void skippedRecordsWriteNothing();
    void summaryCountsEveryKindOfRecord();

    void commandKilledDuringAMergeLeavesTheFileAsItWas();
    void commandExitStatuses_data();
    void commandExitStatuses();
    void commandWithADatabaseReadsNoSettings();
    void commandWritesTheLogToStdout();
    void commandNameQuestion_data();
    void commandNameQuestion();
    void commandGivenFileThatIsNoFile_data();
    void commandGivenFileThatIsNoFile();
    void commandJsonResult_data();
    void commandJsonResult();
    void commandTellsWhyAFileDidNotOpen_data();
    void commandTellsWhyAFileDidNotOpen();
    void commandTakesTheDatabasePathTrimmed_data();
    void commandTakesTheDatabasePathTrimmed();
    void commandDryRunChangesNothing();
#ifndef _WIN32
    void commandDryRunOnAWalDatabaseKeepsTheRows();
#endif
    void commandProgressOnATerminal();
    void commandInputEndsOnATerminal_data();
    void commandInputEndsOnATerminal();

private:
    QTemporaryDir m_appData;
};

void TestMerge::initTestCase()
{
    // No settings file of the outside program: nothing is proposed.
    qputenv("APPDATA", QDir::toNativeSeparators(m_appData.path()).toLocal8Bit());
}

// The checks in their order; each stops with its notice and its log line, writing nothing.
void TestMerge::checksStopBeforeWriting_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("notice");
    QTest::addColumn<bool>("logged");

    const QStringList good = pack({Ivanov, month(5)});
    QTest::newRow("no database") << "none" << good
                                 << "Не выбран файл программы ВводДПУ с исходными данными" << false;
    QTest::newRow("no pack") << "database only" << good << "Не выбран файл пачки с новыми данными"
                             << false;
    QTest::newRow("pack without persons")
        << "empty pack" << good << "Таблица с данными пуста, объединение невозможно" << true;
    QTest::newRow("months warning answered No") << "answer no" << good << QString() << false;
    QTest::newRow("months warning closed without an answer")
        << "no answer" << good << QString() << false;
    QTest::newRow("organisation without numbers")
        << "no numbers" << good << "Не удалось прочитать учетный номер плательщика" << true;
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
    const QString mismatch = QStringLiteral(
        "Учетный номер плательщика в исходной и загружаемой пачке не совпадает");
    QTest::newRow("empty payer, organisation with one number")
        << "organisation 2" << QStringList{Header, "ПЛАТЛ"} << mismatch << true;
    QTest::newRow("empty payer field, organisation with one number")
        << "organisation 2" << pack({Ivanov}, "") << mismatch << true;
    QTest::newRow("blank payer") << "" << pack({Ivanov}, "   ") << mismatch << true;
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
    Database& db = merge.session.database;
    if (setup == u"none") {
        ScriptedDialogs dialogs;
        MergeSession fresh(dialogs);
        dialogs.expectNotice();
        QCOMPARE(fresh.mergePack(), Outcome::Stopped);
        QCOMPARE(dialogs.shown, QStringList{"Notice: " + notice});
        QVERIFY(fresh.workLog.lines().isEmpty());
        return;
    }
    if (setup == u"database only")
        merge.session.packPath.clear();
    if (setup == u"empty pack")
        QVERIFY(db.packages.locate({"id"}, {2}));
    if (setup == u"no numbers")
        QVERIFY(db.organizations.locate({"id"}, {3}));
    if (setup == u"organisation 2")
        QVERIFY(db.organizations.locate({"id"}, {2}));
    const bool asked = setup == u"answer no" || setup == u"no answer";
    QVERIFY(db.persons.rowCount() > 0 || setup == u"empty pack");

    const QStringList before = merge.session.workLog.lines();
    const qsizetype shownBefore = merge.dialogs.shown.size();
    const QString payments = merge.one("select group_concat(payment_sum) from third_pu_payments");
    merge.session.monthsToKeep = asked ? 0 : 2;
    merge.session.showMonthsToKeep();
    if (asked)
        merge.dialogs.expectWarning(setup == u"answer no" ? Answer::No : Answer::None);
    else
        merge.dialogs.expectNotice();
    QCOMPARE(merge.session.mergePack(), Outcome::Stopped);

    const QString text = notice.contains(u"%1") ? notice.arg(merge.packPath) : notice;
    const QStringList shown = merge.dialogs.shown.mid(shownBefore);
    if (asked) {
        QCOMPARE(shown,
                 QStringList{"Warning: Вы не указали месяцы, данные за которые нужно сохранить.\n"
                             "\rВсе имеющиеся данные будут заменены на новые. Продолжить?"});
    } else {
        QCOMPARE(shown, QStringList{"Notice: " + text});
    }
    QStringList expected = before;
    if (logged)
        expected << (setup == u"no numbers"
                         ? "В программе ВводДПУ не заполнен учетный номер плательщика"
                         : text);
    QCOMPARE(merge.session.workLog.lines(), expected);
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
    QTest::newRow("payer is the tax number")
        << 1 << pack({}, "190000001") << 3 << start + "1-3 будут сохранены";
    QTest::newRow("payer is the fund number")
        << 1 << pack({}, "100000001") << 12 << start + "1-12 будут сохранены";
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
    QVERIFY(merge.session.database.organizations.locate({"id"}, {organization}));
    const QString payments = merge.one("select group_concat(payment_sum) from third_pu_payments");
    QVERIFY(merge.run(keep));
    // The start line, and right after it the summary of a walk that found nothing to do.
    const QStringList& log = merge.session.workLog.lines();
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
                               << QStringList{search, numberLine("3120379A001PB1", "01", check),
                                              found}
                               << 1;
    QTest::newRow("after the Latin retry")
        << person("4050681В002РВ3", "Петрова", "Мария", "") << "" << -1
        << QStringList{search, numberLine("4050681В002РВ3", "01", latin),
                       numberLine("4050681B002PB3", "01", check), found}
        << 2;
    QTest::newRow("small Cyrillic letters")
        << person("4050681в002рв3", "Петрова", "Мария", "") << "" << -1
        << QStringList{search, numberLine("4050681в002рв3", "01", latin),
                       numberLine("4050681B002PB3", "01", check), found}
        << 2;
    QTest::newRow("number compared without case")
        << person("3120379a001pb1", "Иванов", "Иван", "Иванович") << "" << -1
        << QStringList{search, numberLine("3120379a001pb1", "01", check), found} << 1;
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
        << person("3120379A001PB1", "ИВАНОВ", "Иван", "Иванович") << "" << -1
        << QStringList{search, numberLine("3120379A001PB1", "01", check),
                       "ФИО сотрудника не совпали", created, added}
        << 0;
    QTest::newRow("first names share the first letter")
        << person("3120379A001PB1", "Иванов", "Игорь", "Ильич") << "" << -1
        << QStringList{search, numberLine("3120379A001PB1", "01", check), found} << 1;
    QTest::newRow("no middle name in the record, one in the row")
        << person("3120379A001PB1", "Иванов", "Иван", "") << "" << -1
        << QStringList{search, numberLine("3120379A001PB1", "01", check),
                       "ФИО сотрудника не совпали", created, added}
        << 0;
    QTest::newRow("middle initial in the record, none in the row")
        << person("4050681B002PB3", "Петрова", "Мария", "А") << "" << -1
        << QStringList{search, numberLine("4050681B002PB3", "01", check), found} << 2;
    QTest::newRow("blank number, found by name")
        << person("   ", "Иванов", "Иван", "Иванович") << "" << int(Answer::Yes)
        << QStringList{"Личный номер пуст, ищем по ФИО", found} << 1;
    QTest::newRow("blank number, not found by name")
        << person("   ", "Новиков", "Олег", "") << "" << -1
        << QStringList{"Личный номер пуст, ищем по ФИО", created, added} << 0;
    QTest::newRow("another category code")
        << person("3120379A001PB1", "Иванов", "Иван", "Иванович", "02") << "" << -1
        << QStringList{search, numberLine("3120379A001PB1", "02", latin),
                       numberLine("3120379A001PB1", "02", byName), created, added}
        << 0;
    QTest::newRow("two persons with one number: the first is taken")
        << person("3120379A001PB1", "Смирнов", "Иван", "Иванович")
        << "insert into third_pu (id, package_id, insurance_number, last_name, first_name,"
           " middle_name, category_code) values (20, 1, '3120379A001PB1', 'Смирнов', 'Иван',"
           " 'Иванович', '01')"
        << -1
        << QStringList{search, numberLine("3120379A001PB1", "01", check),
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
            number = PersonMatcher::latinizeNumber(number);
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
                     "Найден сотрудник 4050681B002PB3 Петрова Мария  01\r"
                     "Это правильная запись?"));
}

void TestMerge::createdPersonHasTwelveMonthsAndIsCurrent()
{
    Merge merge(pack({person("8030387К006РВ5", "Новиков", "Олег", "Игоревич")}));
    QVERIFY(merge.run(0));
    const QString id = merge.one("select max(id) from third_pu");
    QCOMPARE(merge.one("select insurance_number || '|' || third_pu_original_id || '|' || is_changed"
                       " from third_pu where id = "
                       + id),
             "8030387K006PB5|" + id + "|0");
    QStringList months;
    for (int m = 1; m <= 12; ++m)
        months << QString("%1|%2|%2|исходная").arg(m).arg(id);
    QCOMPARE(merge.rows("select month, third_pu_id, third_pu_original_id, note"
                        " from third_pu_payments where third_pu_id = "
                        + id + " order by id"),
             months);
    QCOMPARE(merge.currentPerson(), id.toLongLong());
    QCOMPARE(merge.session.database.persons.rowCount(), 4);
}

void TestMerge::createdPersonIsFoundByALaterRecord()
{
    const QString novikov = person("8030387F006PB5", "Новиков", "Олег", "Игоревич");
    Merge merge(
        pack({novikov, month(1, "11"), month(5, "55"), novikov, month(1, "22"), month(5, "66")}));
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
    const QString id = merge.one("select id from third_pu where last_name = 'Новиков'");
    const QString copy = merge.one("select id from third_pu where last_name = 'Копия'");
    QVERIFY(copy.toLongLong() > id.toLongLong());
    QCOMPARE(merge.currentPerson(), id.toLongLong());
    QCOMPARE(merge.one("select third_pu_original_id from third_pu where id = " + id), id);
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
    const QStringList before = merge.allRows();
    try {
        merge.run(0);
        QFAIL("the run went on");
    } catch (const Failure& failure) {
        QVERIFY2(failureText(failure).startsWith("Новый сотрудник с id "),
                 qPrintable(failureText(failure)));
    }
    QCOMPARE(merge.allRows(), before);
    QCOMPARE(
        merge.one("select payment_sum from third_pu_payments where third_pu_id = 1 and month = 5"),
        QString("105"));
}

// Ids past 2^53: the new person's id and the id before it are one and the same double.
void TestMerge::createdPersonWithALargeIdGetsItsOwnLines_data()
{
    QTest::addColumn<qlonglong>("before"); // the largest id in the pack; the new person's is next

    QTest::newRow("2^53") << qlonglong(9007199254740992);
    QTest::newRow("2^62") << qlonglong(4611686018427387904);
}

void TestMerge::createdPersonWithALargeIdGetsItsOwnLines()
{
    QFETCH(qlonglong, before);
    const QString other = QString::number(before);
    const QString created = QString::number(before + 1);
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
    Merge counted(pack({novikov, month(5, "555")}),
                  "create trigger counted after insert on third_pu_payments begin"
                  " update third_pu set order_number = (select count(*) from third_pu_payments"
                  " where third_pu_id = new.third_pu_id) where id = new.third_pu_id; end");
    QVERIFY(counted.run(0));
    QCOMPARE(counted.session.database.persons.text(QStringLiteral("last_name")),
             QStringLiteral("Новиков"));
    QCOMPARE(counted.session.database.persons.text(QStringLiteral("order_number")),
             QStringLiteral("12"));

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
    QCOMPARE(refused.session.workLog.lines().mid(refused.session.workLog.lines().size() - 2),
             (QStringList{"Исходные данные не найдены, создаем новую запись о сотруднике",
                          "Изменения этого объединения отменены, база данных не изменилась"}));
    QCOMPARE(refused.session.counts().created, 0);
    QCOMPARE(refused.session.counts().foundByNumber, 1);
}

void TestMerge::latinizeNumber()
{
    QCOMPARE(PersonMatcher::latinizeNumber("АВСЕНКМОРТХУ авсенкмортху БЖ бж 1-2"),
             QString("ABCEHKMOPTXY ABCEHKMOPTXY БЖ бж 1-2"));
}

// Months 1 to N of a person who was in the pack stay; a created person gets every month.
void TestMerge::keepMonths_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<int>("keep");
    QTest::addColumn<QStringList>("payments"); // months 1..12 of the person afterwards

    QStringList found;
    for (int m = 1; m <= 12; ++m)
        found << (m <= 3 ? QString::number(100 + m) : QString::number(1000 + m));
    QTest::newRow("found, keep 3") << Ivanov << 3 << found;
    QStringList all;
    for (int m = 1; m <= 12; ++m)
        all << QString::number(1000 + m);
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
    const QString id = QString::number(merge.currentPerson());
    QCOMPARE(merge.rows("select payment_sum from third_pu_payments where third_pu_id = " + id
                        + " order by month"),
             payments);
}

void TestMerge::emptyAmountsAndMinWageCodes()
{
    // Months 11 and 12 of the person have no row yet: their lines insert one.
    const QString allEmpty = QStringLiteral("НЧСЛ=%1============%2=");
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
    const QStringList rows = merge.rows("select " + columns
                                        + " from third_pu_payments where third_pu_id = 1"
                                          " and month not in (1, 2, 3, 9, 10)"
                                          " order by month");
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

void TestMerge::monthsOutOfRange_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("keep");

    QTest::newRow("zero, nothing kept") << "0" << 0;
    QTest::newRow("zero, would be kept") << "0" << 3;
    QTest::newRow("thirteen") << "13" << 0;
    QTest::newRow("negative") << "-3" << 12;
    QTest::newRow("leading blanks") << "  99" << 0;
}

void TestMerge::monthsOutOfRange()
{
    QFETCH(QString, text);
    QFETCH(int, keep);

    // Read right after the month, before the keep test: nothing of the merge is kept.
    Merge merge(pack({Ivanov, month(5, "55"), month(text)}));
    const QStringList before = merge.allRows();
    try {
        merge.run(keep);
        QFAIL("the month was taken");
    } catch (const Failure& failure) {
        QCOMPARE(failureText(failure),
                 inIvanov(5) + QString("номер месяца \"%1\" вне диапазона 1-12.").arg(text));
    }
    QCOMPARE(merge.allRows(), before);
}

void TestMerge::amountTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stored"); // empty when the text is no number

    QTest::newRow("comma") << "1500,50"
                           << "1500.5";
    QTest::newRow("point") << "1500.50"
                           << "1500.5";
    QTest::newRow("whole") << "42"
                           << "42";
    QTest::newRow("negative") << "-12,25"
                              << "-12.25";
    QTest::newRow("blanks around") << " 7,5 "
                                   << "7.5";
    QTest::newRow("no whole part") << ",5"
                                   << "0.5";
    QTest::newRow("no decimal part") << "5,"
                                     << "5";
    QTest::newRow("many leading zeros") << QString(70, u'0') + "1,25"
                                        << "1.25";
    QTest::newRow("two commas") << "1,234,5"
                                << "";
    QTest::newRow("comma and point") << "1.234,5"
                                     << "";
    QTest::newRow("letters") << "12a"
                             << "";
    QTest::newRow("blank inside") << "1 000"
                                  << "";
    QTest::newRow("blank inside, with a comma") << "1 500,00"
                                                << "";
    QTest::newRow("sign only") << "-"
                               << "";
    QTest::newRow("plus sign") << "+5"
                               << "";
    QTest::newRow("exponent") << "1e5"
                              << "";
    QTest::newRow("infinity") << "inf"
                              << "";
}

void TestMerge::amountTexts()
{
    QFETCH(QString, text);
    QFETCH(QString, stored);

    Merge merge(pack({Ivanov, month(5, text), month(6, "66")}));
    if (stored.isEmpty()) {
        try {
            merge.run(0);
            QFAIL("the amount was read");
        } catch (const Failure& failure) {
            // The text as the file holds it, its comma a comma.
            QCOMPARE(failureText(failure),
                     inIvanov(4) + "сумма \"" + text + "\" не является числом.");
        }
        QCOMPARE(merge.one("select payment_sum from third_pu_payments where third_pu_id = 1"
                           " and month = 5"),
                 QString("105"));
    } else {
        QVERIFY(merge.run(0));
        QCOMPARE(merge.one("select payment_sum from third_pu_payments where third_pu_id = 1"
                           " and month = 5"),
                 stored);
    }
}

void TestMerge::amountsReadAsTheLibraryReadsThem()
{
    // Short amounts take a quicker road than long ones: both must give the correctly rounded
    // number, which std::strtod gives in the C locale for the text with a point.
    quint64 seed = 12345;
    const auto next = [&seed](int below) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return int((seed >> 33) % quint64(below));
    };
    for (int n = 0; n < 20000; ++n) {
        QString text = next(4) == 0 ? QStringLiteral("-") : QString();
        const int digits = 1 + next(18);
        const int point = next(digits + 2) - 1; // -1: none
        const QChar separator = next(2) == 0 ? u'.' : u',';
        for (int d = 0; d < digits; ++d) {
            if (d == point)
                text += separator;
            text += QChar(u'0' + next(10));
        }
        const double expected = std::strtod(
            QString(text).replace(u',', u'.').toLatin1().constData(), nullptr);
        const std::optional<double> read = PackFormat::readAmount(text);
        QVERIFY2(read, qPrintable(text));
        QVERIFY2(std::memcmp(&*read, &expected, sizeof expected) == 0, qPrintable(text));
    }
}

void TestMerge::monthTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("readable"); // a whole number
    QTest::addColumn<int>("month");     // the number, when readable

    QTest::newRow("digits") << "7" << true << 7;
    QTest::newRow("leading zero") << "07" << true << 7;
    QTest::newRow("leading blanks") << "  7" << true << 7;
    QTest::newRow("plus sign") << "+7" << true << 7;
    QTest::newRow("negative") << "-1" << true << -1;
    QTest::newRow("trailing blank") << "7 " << false << 0;
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("letter") << "1а" << false << 0;
    QTest::newRow("decimal") << "1.0" << false << 0;
    QTest::newRow("too large") << "99999999999" << false << 0;
}

void TestMerge::monthTexts()
{
    QFETCH(QString, text);
    QFETCH(bool, readable);
    QFETCH(int, month);

    const std::optional<int> read = PackFormat::readMonth(text);
    QCOMPARE(read.has_value(), readable);
    if (readable) {
        QCOMPARE(*read, month);
        return;
    }
    // Read before the keep test: a month that would be kept still stops the run.
    Merge merge(pack({Ivanov, ::month(5), ::month(text)}));
    const QStringList before = merge.allRows();
    try {
        merge.run(12);
        QFAIL("the month was taken");
    } catch (const Failure& failure) {
        QCOMPARE(failureText(failure),
                 inIvanov(5) + QString("номер месяца \"%1\" не является целым числом.").arg(text));
    }
    QCOMPARE(merge.allRows(), before);
}

// A value that stops the merge is found by its line in the file and the record it belongs to:
// lines of every kind count, and the record is named as the file gives it.
void TestMerge::unreadableValuesNameTheLineAndTheRecord_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("message");

    QTest::newRow("a later record")
        << pack({Ivanov, month(1), experience("01.01.2019", "31.12.2019"), "",
                 person("5111290C003PB7", "Сидоров", "Пётр", "Павлович", "02", "К"), month(2),
                 person("4050681В002РВ3", "Петрова", "Мария", ""), month(3), month("7 ")})
        << "Строка 11 файла пачки (сотрудник 4050681В002РВ3 Петрова Мария): номер месяца \"7 \""
           " не является целым числом.";
    QTest::newRow("record without a number")
        << pack({person("  ", "Новиков", "Олег", " "), month(3, " 1 500,00 ")})
        << "Строка 4 файла пачки (сотрудник Новиков Олег): сумма \" 1 500,00 \" не является"
           " числом.";
    QTest::newRow("amount after the payment sum")
        << pack({Ivanov, month("3", "1500,00", "1", "15.00.00")})
        << inIvanov(4) + "сумма \"15.00.00\" не является числом.";
}

void TestMerge::unreadableValuesNameTheLineAndTheRecord()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, message);

    Merge merge(lines);
    const QStringList before = merge.allRows();
    try {
        merge.run(0);
        QFAIL("the merge went on");
    } catch (const Failure& failure) {
        QCOMPARE(failureText(failure), message);
    }
    QCOMPARE(merge.allRows(), before);
}

void TestMerge::failureUndoesTheWholeMerge()
{
    // Writes of every kind come before the failure in the last record: updated months, a
    // created person with its twelve rows, periods deleted in replace mode and added.
    Merge merge(pack({Ivanov, month(1, "11"), experience("01.01.2019", "31.01.2019"),
                      person("8030387F006PB5", "Новиков", "Олег", "Игоревич"), month(2, "22"),
                      month(3, "1,2,3"), month(4, "44")}));
    const QStringList before = merge.allRows();
    const int persons = merge.session.database.persons.rowCount();
    try {
        merge.run(0);
        QFAIL("the run went on");
    } catch (const Failure& failure) {
        QCOMPARE(failureText(failure),
                 QString("Строка 8 файла пачки (сотрудник 8030387F006PB5 Новиков Олег Игоревич):"
                         " сумма \"1,2,3\" не является числом."));
    }
    QCOMPARE(merge.allRows(), before);
    QCOMPARE(merge.session.workLog.lines().last(),
             QString("Изменения этого объединения отменены, база данных не изменилась"));
    QCOMPARE(
        merge.walkLog().count("Изменения этого объединения отменены, база данных не изменилась"),
        1);
    // The person list shows what the file holds again: the created person is gone.
    QCOMPARE(merge.session.database.persons.rowCount(), persons);
    QVERIFY(!merge.session.database.connection.inTransaction());

    // The next run starts again from the first line of the file, and its writes are kept.
    merge.rewritePack(pack({Ivanov, month(4, "44")}));
    QVERIFY(merge.run(0));
    QCOMPARE(
        merge.one("select payment_sum from third_pu_payments where third_pu_id = 1 and month = 4"),
        QString("44"));
    QVERIFY(!merge.session.database.connection.inTransaction());
}

namespace {
// SQL that gives the month rows a month column declared as type (none when empty), rows kept.
QString paymentsWithMonth(const QString& type)
{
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

    const QString Petrova = person("4050681B002PB3", "Петрова", "Мария", "");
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

    QStringList merged[2];
    for (const Fixtures::Schema schema : {Fixtures::Schema::Bare, Fixtures::Schema::Indexed}) {
        Merge merge(lines, setup, schema);
        QVERIFY(merge.run(keep, add ? ExperienceMode::Add : ExperienceMode::Replace));
        QCOMPARE(merge.rows(check), expected);
        merged[int(schema)] = merge.allRows();
    }
    QCOMPARE(merged[0], merged[1]);

    // A trigger on one of the tables, one that the merge never fires: the rows are then looked
    // up at each line, and they come out the same.
    const QString trigger = QStringLiteral(
        "create trigger unrelated after delete on third_pu begin select 1; end;");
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
    QTest::newRow("month row made for a new person")
        << "create trigger months after insert on third_pu begin"
           " insert into third_pu_payments (third_pu_id, month, note)"
           " values (new.id, 5, 'триггер'); end"
        << pack({Novikov, month(5, "555"), month(6, "666")})
        << "select m.month, m.note, m.payment_sum from third_pu_payments m join third_pu p"
           " on p.id = m.third_pu_id where p.last_name = 'Новиков' and m.month in (5, 6)"
           " order by m.id"
        << QStringList{"5|триггер|555", "5|исходная|555", "6|исходная|666"};
    QTest::newRow("month row made for an existing person")
        << "create trigger months after insert on third_pu begin"
           " insert into third_pu_payments (third_pu_id, month, note) values (1, 5, 'триггер');"
           " end"
        << pack({Novikov, Ivanov, month(5, "555")})
        << "select note, payment_sum from third_pu_payments where third_pu_id = 1 and month = 5"
           " order by id"
        << QStringList{"исходная|555", "триггер|555"};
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
    QCOMPARE(replace.walkLog().count("Загружаем сведения о стаже"), 4);
    QCOMPARE(replace.one("select count(*) from third_pu_experience where third_pu_id = 2"),
             QString("1"));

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
        person("4050681B002PB3", "Петрова", "Мария", "", "01", "К"),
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
                              person("3120379A001PB1", "Иванов", "Иван", "", "01", "К"), month(6),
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
    const QStringList& log = merge.session.workLog.lines();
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
    merge.session.monthsToKeep = 3;
    QCOMPARE(merge.session.mergePack(), Outcome::Stopped);
    QCOMPARE(merge.session.counts(), MergeCounts());
}

namespace {

struct CommandResult {
    int status;
    QString out;
    QString err;
};

CommandResult runCommand(const QStringList& arguments, const QString& appData)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("APPDATA", appData);
    process.setProcessEnvironment(environment);
    process.start(commandPath(), arguments);
    process.closeWriteChannel();
    if (!process.waitForFinished(60000))
        return {-1, {}, {}};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

} // namespace

void TestMerge::commandKilledDuringAMergeLeavesTheFileAsItWas()
{
    QTemporaryDir dir;
    const QString db = dir.filePath("data.db");
    Fixtures::createLargeDatabase(db, 5000);
    Fixtures::writeLargePack(dir.filePath("pack.txt"), 5000);
    const QString everything = "select group_concat(payment_sum) from third_pu_payments"
                               " union all select count(*) from third_pu_experience"
                               " union all select count(*) from third_pu";
    const QStringList before = Fixtures::queryRows(db, everything);

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("APPDATA", m_appData.path());
    process.setProcessEnvironment(environment);
    process.start(commandPath(), {"--db", db, "--pack", dir.filePath("pack.txt"), "--yes"});
    // Killed once it has written the data of a good number of persons.
    QByteArray out;
    while (out.count("Загружаем данные о начислениях") < 300 && process.waitForReadyRead(60000))
        out += process.readAllStandardOutput();
    QVERIFY2(out.count("Загружаем данные о начислениях") >= 300, out.right(300).constData());
    process.kill();
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitStatus(), QProcess::CrashExit);

    // The engine's journal brings the file back when it is next opened.
    QCOMPARE(Fixtures::queryRows(db, "pragma integrity_check"), QStringList{"ok"});
    QCOMPARE(Fixtures::queryRows(db, everything), before);
}

void TestMerge::commandExitStatuses_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("stderrHas");
    QTest::addColumn<bool>("backup");

    const QStringList good = pack({Ivanov, month(5, "555")});
    QTest::newRow("merged") << QStringList{"--yes"} << good << 0 << "" << true;
    QTest::newRow("merged keeping months")
        << QStringList{"--keep-months", "3"} << good << 0 << "" << true;
    QTest::newRow("warning answered no without a terminal")
        << QStringList{} << good << 1 << "Вы не указали месяцы" << true;
    QTest::newRow("check stops") << QStringList{"--yes"} << pack({Ivanov}, "1") << 1
                                 << "Учетный номер плательщика в исходной и загружаемой пачке не "
                                    "совпадает"
                                 << true;
    QTest::newRow("failure") << QStringList{"--yes"} << pack({Ivanov, month(5, "1,2,3")}) << 2
                             << inIvanov(4) + "сумма \"1,2,3\" не является числом." << true;
    QTest::newRow("missing pack file") << QStringList{"--yes", "--pack", "missing.txt"} << good << 1
                                       << "Не удалось открыть файл\nПричина: файл не существует\n"
                                       << false;
    QTest::newRow("database in a missing folder")
        << QStringList{"--db", "no/such/folder/data.db"} << good << 1 << "Не удалось открыть файл"
        << false;
    // Found before anything is written: no backup either.
    QTest::newRow("unknown organisation")
        << QStringList{"--organization", "99"} << good << 64 << "нет организации с id 99" << false;
    QTest::newRow("pack not a draft of the organisation")
        << QStringList{"--package", "3"} << good << 64 << "нет черновой пачки ПУ-3 с id 3" << false;
    // As in the window: the merge's own check stops at the empty person list.
    QTest::newRow("organisation without drafts")
        << QStringList{"--yes", "--organization", "4"} << good << 1
        << "Таблица с данными пуста, объединение невозможно" << true;
    QTest::newRow("unknown option")
        << QStringList{"--force"} << good << 64 << "неизвестный параметр «--force»" << false;
    QTest::newRow("months out of range")
        << QStringList{"--keep-months", "13"} << good << 64 << "--keep-months" << false;
    QTest::newRow("bad experience mode")
        << QStringList{"--experience", "both"} << good << 64 << "--experience" << false;
}

void TestMerge::commandExitStatuses()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, lines);
    QFETCH(int, status);
    QFETCH(QString, stderrHas);
    QFETCH(bool, backup);

    QTemporaryDir dir;
    const QString db = dir.filePath("data.db");
    Fixtures::createDatabase(db);
    Fixtures::writePack(dir.filePath("pack.txt"), lines);
    QStringList all = {"--db", db, "--pack", dir.filePath("pack.txt")};
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const qsizetype given = all.indexOf(arguments[i]);
        if ((arguments[i] == u"--db" || arguments[i] == u"--pack") && given >= 0) {
            all[given + 1] = dir.filePath(arguments[++i]);
            continue;
        }
        all << arguments[i];
    }
    const CommandResult result = runCommand(all, m_appData.path());
    QVERIFY2(result.status == status, qPrintable(result.err));
    QVERIFY2(result.err.contains(stderrHas), qPrintable(result.err));
    QCOMPARE(QDir(dir.path()).entryList({"*.bak"}).size(), backup ? 1 : 0);
    if (status == 64 && !backup)
        QVERIFY(result.out.isEmpty());
}

void TestMerge::commandWithADatabaseReadsNoSettings()
{
    QTemporaryDir dir;
    const QString db = dir.filePath("data.db");
    Fixtures::createDatabase(db);
    Fixtures::writePack(dir.filePath("pack.txt"), pack({Ivanov, month(5, "555")}));
    // A settings file of the outside program that cannot be read: only the proposed path needs it.
    QTemporaryDir appData;
    Fixtures::writeBytes(appData.filePath("dpu.cfg"),
                         "<dpu><preferences><dpu.datasource.sqliteFilePth><x/>"
                         "</dpu.datasource.sqliteFilePth></preferences></dpu>");

    const CommandResult given = runCommand(
        {"--db", db, "--pack", dir.filePath("pack.txt"), "--yes"}, appData.path());
    QVERIFY2(given.status == 0, qPrintable(given.err));

    const CommandResult proposed = runCommand({"--pack", dir.filePath("pack.txt"), "--yes"},
                                              appData.path());
    QCOMPARE(proposed.status, 2);
    QVERIFY2(proposed.err.contains("одним текстом"), qPrintable(proposed.err));
}

void TestMerge::commandWritesTheLogToStdout()
{
    QTemporaryDir dir;
    const QString db = dir.filePath("data.db");
    Fixtures::createDatabase(db);
    Fixtures::writePack(dir.filePath("pack.txt"),
                        pack({person("   ", "Петрова", "Мария", ""), month(5, "555")}));
    // A relative pack path comes out absolute, as a dialog would give it.
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("APPDATA", m_appData.path());
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(dir.path());
    process.start(commandPath(),
                  {"--db", db, "--pack", "pack.txt", "--keep-months", "2", "--experience", "add",
                   "--confirm-name", "yes"});
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitCode(), 0);
    const QStringList out = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n');
    QCOMPARE(out.first(), "Выбран файл базы данных ВводДПУ " + QDir::toNativeSeparators(db));
    QVERIFY(out.contains("Начало загрузки данных. Исходные данные за месяцы 1-2 будут сохранены"));
    QCOMPARE(out.mid(out.size() - 9, 4),
             QStringList({"Сотрудник:     Петрова Мария  01", "Личный номер пуст, ищем по ФИО",
                          "Сотрудник найден", "Загружаем данные о начислениях и взносах"}));
    QCOMPARE(
        out.mid(out.size() - 5, 2),
        QStringList(
            {"", "Итого: записей о сотрудниках прочитано 1, из них пропущено не исходящих 0"}));
    QCOMPARE(out.last(), QString()); // the line feed after the last line
    QVERIFY(out.join(u'\n').contains(QDir::toNativeSeparators(dir.filePath("pack.txt"))));
    const QString err = QString::fromUtf8(process.readAllStandardError());
    QVERIFY2(
        err.contains("Найден сотрудник 4050681B002PB3 Петрова Мария  01\nЭто правильная запись?"),
        qPrintable(err));

    Database check;
    check.connection.setFile(db);
    check.connection.connect();
    QCOMPARE(
        check.connection
            .scalar("select payment_sum from third_pu_payments where third_pu_id = 2 and month = 5")
            .toString(),
        QString("555"));

    const CommandResult help = runCommand({"--help"}, m_appData.path());
    QCOMPARE(help.status, 0);
    QVERIFY(help.out.startsWith("Использование:"));
    QVERIFY(help.out.contains("Коды завершения:"));
    const CommandResult version = runCommand({"--version"}, m_appData.path());
    QCOMPARE(version.status, 0);
    QCOMPARE(version.out, QString("pu3merge-cli " PU3MERGE_VERSION "\n"));
}

// The question about a person found by name: "no" creates a person, so it is answered only
// by the options or on a terminal. Without either, the merge stops and undoes what it wrote
// before the question (here the first person's month).
void TestMerge::commandNameQuestion_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("message"); // empty for null
    QTest::addColumn<int>("created");     // -1: nothing written at all

    const QString cannotAsk = "Нужен ответ на вопрос о сотруднике, найденном по ФИО, а терминала "
                              "нет: укажите --confirm-name yes или --confirm-name no";
    QTest::newRow("no answer and no terminal") << QStringList() << "stopped" << cannotAsk << -1;
    QTest::newRow("ask without a terminal")
        << QStringList{"--confirm-name", "ask"} << "stopped" << cannotAsk << -1;
    QTest::newRow("trial run without a terminal")
        << QStringList{"--dry-run"} << "stopped" << cannotAsk << -1;
    QTest::newRow("answered no") << QStringList{"--confirm-name", "no"} << "done" << QString() << 1;
    QTest::newRow("answered yes") << QStringList{"--confirm-name", "yes"} << "done" << QString()
                                  << 0;
}

void TestMerge::commandNameQuestion()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, status);
    QFETCH(QString, message);
    QFETCH(int, created);

    QTemporaryDir dir;
    const QString db = dir.filePath("data.db");
    Fixtures::createDatabase(db);
    Fixtures::writePack(
        dir.filePath("pack.txt"),
        pack({Ivanov, month(5, "555"), person("   ", "Петрова", "Мария", ""), month(6, "666")}));
    const QStringList before = Fixtures::allRows(db);
    const CommandResult result = runCommand(
        QStringList{"--json", "--db", db, "--pack", dir.filePath("pack.txt"), "--keep-months", "1"}
            + arguments,
        m_appData.path());
    const QJsonObject json = QJsonDocument::fromJson(result.out.toUtf8()).object();
    QVERIFY2(json["status"] == status, qPrintable(result.out + result.err));
    QCOMPARE(result.status, status == u"done" ? 0 : 1);
    QCOMPARE(json["message"].isNull() ? QString() : json["message"].toString(), message);
    // The question is shown whatever becomes of it.
    QVERIFY2(result.err.contains("Найден сотрудник 4050681B002PB3 Петрова Мария  01\n"
                                 "Это правильная запись?\n"),
             qPrintable(result.err));
    if (created < 0) {
        QVERIFY2(result.err.contains("Это правильная запись?\n" + message + "\n"
                                     + "Изменения этого объединения отменены, база данных не "
                                       "изменилась\n"),
                 qPrintable(result.err));
        QCOMPARE(Fixtures::allRows(db), before);
        return;
    }
    QCOMPARE(Fixtures::queryText(db, "select count(*) from third_pu where last_name = 'Петрова'"),
             QString::number(1 + created));
    // The month went to the person found, or to the one created.
    QCOMPARE(Fixtures::queryText(db,
                                 "select group_concat(payment_sum) from third_pu_payments"
                                 " where month = 6 and third_pu_id ="
                                 " (select max(id) from third_pu where last_name = 'Петрова')"),
             QString("666"));
}

// A --db or --pack that names no file to read: before anything is done the command says so,
// with the reason, logs the path in its absolute form, and stops with status 1. No backup,
// and no empty database is left under a mistyped name.
void TestMerge::commandGivenFileThatIsNoFile_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("path"); // relative to the working folder
    QTest::addColumn<QString>("reason");

    const QString missing = "Причина: файл не существует";
    const QString folder = "Причина: это папка, а не файл";
    const QString db = "--db", packFile = "--pack";
    QTest::newRow("database name that does not exist") << db << "dat.db" << missing;
    QTest::newRow("database in a missing folder") << db << "no/such/data.db" << missing;
    QTest::newRow("database is a folder") << db << "folder" << folder;
#ifndef _WIN32
    // (Windows has no permission bits for it: a file without access there takes an access list.)
    QTest::newRow("database without access") << db << "locked.db"
                                             << "Причина: нет доступа к файлу";
#endif
    QTest::newRow("pack that does not exist") << packFile << "missing.txt" << missing;
    QTest::newRow("pack is a folder") << packFile << "folder" << folder;
#ifndef _WIN32
    const QString device = "Причина: это устройство или канал, а не файл";
    QTest::newRow("pack is a device") << packFile << "/dev/null" << device;
    QTest::newRow("pack is a pipe") << packFile << "pipe" << device;
    QTest::newRow("database is a device") << db << "/dev/null" << device;
    QTest::newRow("database is a pipe") << db << "pipe" << device;
#endif
}

void TestMerge::commandGivenFileThatIsNoFile()
{
    QFETCH(QString, option);
    QFETCH(QString, path);
    QFETCH(QString, reason);

    QTemporaryDir dir;
    const QString db = dir.filePath("data.db");
    Fixtures::createDatabase(db);
    Fixtures::writePack(dir.filePath("pack.txt"), pack({Ivanov, month(5, "555")}));
    QVERIFY(QDir(dir.path()).mkdir("folder"));
#ifndef _WIN32
    QVERIFY(::mkfifo(QFile::encodeName(dir.filePath("pipe")).constData(), 0600) == 0);
    Fixtures::createDatabase(dir.filePath("locked.db"));
    QVERIFY(QFile::setPermissions(dir.filePath("locked.db"), {}));
    if (path == u"locked.db" && QFileInfo(dir.filePath("locked.db")).isReadable())
        QSKIP("this user may read every file");
#endif
    const QStringList files = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    const QStringList rows = Fixtures::allRows(db);

    QStringList arguments = {"--db", "data.db", "--pack", "pack.txt", "--yes"};
    arguments[arguments.indexOf(option) + 1] = path;
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("APPDATA", m_appData.path());
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(dir.path());
    process.start(commandPath(), arguments);
    process.closeWriteChannel();
    QVERIFY(process.waitForFinished(60000));

    QCOMPARE(process.exitCode(), 1);
    QCOMPARE(QString::fromUtf8(process.readAllStandardError()),
             "Не удалось открыть файл\n" + reason + "\n");
    QCOMPARE(QString::fromUtf8(process.readAllStandardOutput()),
             "Не удалось открыть файл "
                 + QDir::toNativeSeparators(QDir(dir.path()).absoluteFilePath(path)) + "\n" + reason
                 + "\n");
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), files);
    QCOMPARE(Fixtures::allRows(db), rows);
}

// With --json standard output holds one object and nothing else, whatever the ending.
void TestMerge::commandJsonResult_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");  // empty for null
    QTest::addColumn<int>("organization"); // -1 for null
    QTest::addColumn<int>("package");      // -1 for null
    QTest::addColumn<int>("persons");
    QTest::addColumn<bool>("backup");

    const QStringList good = pack({Ivanov, month(5, "555")});
    QTest::newRow("done") << QStringList{"--yes", "--experience", "add"} << good << "done" << 0
                          << "" << 1 << 1 << 1 << true;
    QTest::newRow("stopped by a check")
        << QStringList{"--yes", "--organization", "4"} << good << "stopped" << 1
        << "Таблица с данными пуста, объединение невозможно" << 4 << -1 << 0 << true;
    QTest::newRow("failed") << QStringList{"--yes"} << pack({Ivanov, month(5, "1,2,3")}) << "failed"
                            << 2 << inIvanov(4) + "сумма \"1,2,3\" не является числом." << 1 << 1
                            << 1 << true;
    QTest::newRow("usage") << QStringList{"--keep-months", "13"} << good << "usage" << 64
                           << "недопустимое значение --keep-months: «13»" << -1 << -1 << 0 << false;
    // The ids that were never used are no part of the result.
    QTest::newRow("unknown organisation")
        << QStringList{"--organization", "99"} << good << "usage" << 64
        << "в базе данных нет организации с id 99" << -1 << -1 << 0 << false;
    QTest::newRow("pack not a draft of the organisation")
        << QStringList{"--package", "3"} << good << "usage" << 64
        << "у организации с id 1 нет черновой пачки ПУ-3 с id 3" << -1 << -1 << 0 << false;
}

void TestMerge::commandJsonResult()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, lines);
    QFETCH(QString, status);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    QFETCH(int, organization);
    QFETCH(int, package);
    QFETCH(int, persons);
    QFETCH(bool, backup);

    QTemporaryDir dir;
    const QString db = QDir::toNativeSeparators(dir.filePath("data.db"));
    const QString packPath = QDir::toNativeSeparators(dir.filePath("pack.txt"));
    Fixtures::createDatabase(db);
    Fixtures::writePack(packPath, lines);
    const CommandResult result = runCommand(
        QStringList{"--json", "--db", db, "--pack", packPath} + arguments, m_appData.path());
    QCOMPARE(result.status, exitCode);

    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(result.out.toUtf8(), &error);
    QVERIFY2(error.error == QJsonParseError::NoError && document.isObject(),
             qPrintable(result.out));
    const QJsonObject json = document.object();
    QCOMPARE(json.keys(),
             QStringList({"backup", "counts", "database", "dry_run", "exit_code", "experience",
                          "keep_months", "message", "organization_id", "pack", "package_id",
                          "seconds", "status", "warnings"}));
    QCOMPARE(json["warnings"], QJsonValue(QJsonArray()));
    QCOMPARE(json["status"].toString(), status);
    QCOMPARE(json["exit_code"].toInt(), exitCode);
    QCOMPARE(json["database"].toString(), db);
    QCOMPARE(json["pack"].toString(), packPath);
    const QStringList backups = QDir(dir.path()).entryList({"*.bak"});
    QCOMPARE(backups.size(), backup ? 1 : 0);
    if (backup)
        QCOMPARE(json["backup"].toString(),
                 QDir::toNativeSeparators(dir.filePath(backups.first())));
    else
        QVERIFY(json["backup"].isNull());
    QCOMPARE(json["organization_id"].isNull() ? -1 : json["organization_id"].toInt(), organization);
    QCOMPARE(json["package_id"].isNull() ? -1 : json["package_id"].toInt(), package);
    QCOMPARE(json["keep_months"].toInt(), 0);
    QCOMPARE(json["experience"].toString(), arguments.contains("add") ? "add" : "replace");
    QCOMPARE(json["dry_run"], QJsonValue(false));
    const QJsonObject counts = json["counts"].toObject();
    QCOMPARE(counts.keys(),
             QStringList({"created", "experience_lines", "found_after_latin", "found_by_name",
                          "found_by_number", "month_lines", "months_kept", "persons", "skipped"}));
    QCOMPARE(counts["persons"].toInt(), persons);
    QCOMPARE(counts["found_by_number"].toInt(), persons);
    if (message.isEmpty())
        QVERIFY(json["message"].isNull());
    else
        QCOMPARE(json["message"].toString(), message);
    QVERIFY(json["seconds"].isDouble() && json["seconds"].toDouble() >= 0);

    // The work log went to stderr instead.
    if (status != u"usage")
        QVERIFY2(result.err.contains("Выбран файл базы данных ВводДПУ " + db),
                 qPrintable(result.err));
    if (status == u"stopped")
        QVERIFY(result.err.contains(message + "\n" + message + "\n")); // the notice, the log line
}

// A file that is there but does not open: the reason goes to stderr and into the result as well
// as into the log, which may be elsewhere.
void TestMerge::commandTellsWhyAFileDidNotOpen_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("problem");
    QTest::addColumn<QString>("reason");

    QTest::newRow("database that is no database")
        << "--db"
        << "text"
        << "Причина: файл не является базой данных программы ВводДПУ";
    QTest::newRow("database held by the outside program")
        << "--db"
        << "held"
        << "Причина: файл занят другой программой; закройте программу ВводДПУ и выберите файл "
           "снова";
    QTest::newRow("pack path over 259 characters") << "--pack"
                                                   << "long"
                                                   << "Причина: путь к файлу длиннее 259 знаков";
}

void TestMerge::commandTellsWhyAFileDidNotOpen()
{
    QFETCH(QString, option);
    QFETCH(QString, problem);
    QFETCH(QString, reason);

    QTemporaryDir dir;
    QString db = QDir::toNativeSeparators(dir.filePath("data.db"));
    QString packPath = QDir::toNativeSeparators(dir.filePath("pack.txt"));
    Fixtures::createDatabase(db);
    Fixtures::writePack(packPath, pack({Ivanov, month(5, "555")}));
    Database outside;
    if (problem == u"text") {
        Fixtures::writeBytes(db, "just some text, long enough to be read as a page");
    } else if (problem == u"held") {
        outside.connection.setFile(db);
        outside.connection.connect();
        outside.connection.execute("begin exclusive");
    } else {
        const QString folder = dir.filePath(QString(240, u'x'));
        QVERIFY(QDir().mkpath(folder));
        packPath = QDir::toNativeSeparators(folder + "/pack.txt");
        Fixtures::writePack(packPath, pack({Ivanov, month(5, "555")}));
    }
    const QStringList rows = problem == u"text" ? QStringList()
                                                : Fixtures::queryRows(db, "select 1");
    const CommandResult result = runCommand({"--json", "--db", db, "--pack", packPath, "--yes"},
                                            m_appData.path());

    QCOMPARE(result.status, 1);
    const QString told = "Не удалось открыть файл\n" + reason;
    QVERIFY2(result.err.contains(told + "\nНе удалось открыть файл "
                                 + (option == u"--db" ? db : packPath) + "\n" + reason + "\n"),
             qPrintable(result.err));
    QCOMPARE(result.err.count("Причина: "), problem == u"held" ? 3 : 2); // and the backup's
    QCOMPARE(QJsonDocument::fromJson(result.out.toUtf8()).object()["message"].toString(), told);
}

// Blanks around the database path are no part of it, in the check before anything is done and
// in the opening alike.
void TestMerge::commandTakesTheDatabasePathTrimmed_data()
{
    QTest::addColumn<QString>("given");
    QTest::newRow("blank before") << " data.db";
    QTest::newRow("blank after") << "data.db ";
    QTest::newRow("tab and line feed") << "\tdata.db\n";
}

void TestMerge::commandTakesTheDatabasePathTrimmed()
{
    QFETCH(QString, given);

    QTemporaryDir dir;
    const QString db = QDir::toNativeSeparators(dir.filePath("data.db"));
    Fixtures::createDatabase(db);
    Fixtures::writePack(dir.filePath("pack.txt"), pack({Ivanov, month(5, "555")}));
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("APPDATA", m_appData.path());
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(dir.path());
    process.start(commandPath(), {"--json", "--db", given, "--pack", "pack.txt", "--yes"});
    process.closeWriteChannel();
    QVERIFY(process.waitForFinished(60000));
    const QString err = QString::fromUtf8(process.readAllStandardError());
    QVERIFY2(process.exitCode() == 0, qPrintable(err));
    QVERIFY2(err.startsWith("Выбран файл базы данных ВводДПУ " + db + "\n"), qPrintable(err));
    const QJsonObject json = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
    QCOMPARE(json["database"].toString(), db);
    QCOMPARE(
        Fixtures::queryText(
            db, "select payment_sum from third_pu_payments where third_pu_id = 1 and month = 5"),
        QString("555"));
}

// A trial run does what the real one does and logs the same, then leaves the file as it was.
void TestMerge::commandDryRunChangesNothing()
{
    QTemporaryDir dir;
    const QString db = dir.filePath("data.db");
    Fixtures::createDatabase(db);
    Fixtures::writePack(dir.filePath("pack.txt"), Fixtures::demoPackLines());
    const auto bytes = [&db] {
        QFile file(db);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray before = bytes();
    const QStringList arguments = {"--db",          db, "--pack", dir.filePath("pack.txt"),
                                   "--keep-months", "3"};

    const CommandResult trial = runCommand(arguments + QStringList{"--dry-run"}, m_appData.path());
    QCOMPARE(trial.status, 0);
    QVERIFY(!before.isEmpty());
    QVERIFY(bytes() == before);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList({"data.db", "pack.txt"}));

    const CommandResult real = runCommand(arguments, m_appData.path());
    QCOMPARE(real.status, 0);
    QVERIFY(bytes() != before);
    QVERIFY(real.out.contains("найдено по ФИО 0, создано 1\n"));
    // The same log but for the line that names the backup, which a trial run does not make.
    QString realLog = real.out;
    realLog.remove(QRegularExpression(QStringLiteral("^Создана резервная копия [^\n]*\n"),
                                      QRegularExpression::MultilineOption));
    QVERIFY(realLog != real.out);
    QCOMPARE(trial.out, realLog + "Пробный запуск: изменения не сохранены\n");
    // Standard error is no terminal here: no progress line.
    QVERIFY(!trial.err.contains(u'\r') && !trial.err.contains("Прочитано"));
}

#ifndef _WIN32
// A database in write-ahead-log mode whose log another program left behind with committed rows
// in it (it ended without closing): a trial run switches the file to rollback-journal mode as
// a real run does, which writes the log's rows into the file, and leaves every row as it was.
void TestMerge::commandDryRunOnAWalDatabaseKeepsTheRows()
{
    QTemporaryDir dir;
    const QString db = dir.filePath("data.db");
    Fixtures::createDatabase(db);
    Fixtures::writePack(dir.filePath("pack.txt"), Fixtures::demoPackLines());
    const pid_t child = fork();
    if (child == 0) {
        sqlite3* other = nullptr;
        sqlite3_open(db.toUtf8().constData(), &other);
        sqlite3_exec(other,
                     "pragma journal_mode = wal; pragma wal_autocheckpoint = 0;"
                     "update third_pu set order_number = 'из журнала' where id = 2;",
                     nullptr, nullptr, nullptr);
        _exit(0);
    }
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    QVERIFY(QFileInfo(db + "-wal").size() > 0);
    // The rows as a reader sees them, from a copy: a reader of the file itself would write the
    // log into it as it closes.
    QVERIFY(QDir(dir.path()).mkdir("copy"));
    QVERIFY(QFile::copy(db, dir.filePath("copy/data.db")));
    QVERIFY(QFile::copy(db + "-wal", dir.filePath("copy/data.db-wal")));
    const QStringList before = Fixtures::allRows(dir.filePath("copy/data.db"));
    QVERIFY(before.join(u'\n').contains("из журнала"));

    const CommandResult trial = runCommand(
        {"--db", db, "--pack", dir.filePath("pack.txt"), "--keep-months", "3", "--dry-run"},
        m_appData.path());
    QCOMPARE(trial.status, 0);
    QVERIFY(!QFileInfo::exists(db + "-wal"));
    QCOMPARE(Fixtures::queryText(db, "pragma journal_mode"), QString("delete"));
    QCOMPARE(Fixtures::allRows(db), before);
}
#endif

// On a terminal the command keeps its progress line, and takes it off before other output.
void TestMerge::commandProgressOnATerminal()
{
    if (QStandardPaths::findExecutable("script").isEmpty())
        QSKIP("no script command to give the command a terminal");
    QTemporaryDir dir;
    const QString db = dir.filePath("data.db");
    Fixtures::createDatabase(db);
    Fixtures::writePack(dir.filePath("pack.txt"), Fixtures::demoPackLines());
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("APPDATA", m_appData.path());
    process.setProcessEnvironment(environment);
    process.start("script",
                  {"-qec",
                   QString("'%1' --db '%2' --pack '%3' --keep-months 3")
                       .arg(commandPath(), db, dir.filePath("pack.txt")),
                   "/dev/null"});
    process.closeWriteChannel();
    QVERIFY(process.waitForFinished(60000));
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    QVERIFY2(process.exitCode() == 0, qPrintable(out));
    static const QRegularExpression drawnAndTakenOff(
        R"(\r\x1b\[KПрочитано 100%, записей 4, \d+ в секунду, осталось 0:00\r\x1b\[K\r?\n)");
    QVERIFY2(out.contains(drawnAndTakenOff), qPrintable(out));
}

// The end of the input typed on a terminal (Ctrl-D) is nobody there to answer: the merge stops
// and is undone, whatever was answered before, and the next question is never taken as answered.
void TestMerge::commandInputEndsOnATerminal_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("typed"); // one entry at each question
    QTest::addColumn<QString>("message");

    const QString nameUnanswered
        = "Ввод закончился без ответа на вопрос о сотруднике, найденном по ФИО: ответьте «д» или "
          "«н» либо укажите --confirm-name yes или --confirm-name no";
    QTest::newRow("at the first name question")
        << QStringList{"--keep-months", "1"} << QStringList{"\x04"} << nameUnanswered;
    QTest::newRow("at the second name question, the first answered")
        << QStringList{"--keep-months", "1"} << QStringList{"д\r", "\x04"} << nameUnanswered;
    QTest::newRow("at the months warning")
        << QStringList{} << QStringList{"\x04"}
        << "Вы не указали месяцы, данные за которые нужно сохранить.\nВсе имеющиеся данные будут "
           "заменены на новые. Продолжить?";
}

void TestMerge::commandInputEndsOnATerminal()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, typed);
    QFETCH(QString, message);
    if (QStandardPaths::findExecutable("script").isEmpty())
        QSKIP("no script command to give the command a terminal");

    // Two records whose numbers are unknown but whose names are those of two persons of the
    // draft pack: each is found by name, with a question.
    QTemporaryDir dir;
    const QString db = dir.filePath("data.db");
    Fixtures::createDatabase(db);
    Fixtures::writePack(
        dir.filePath("pack.txt"),
        pack({person("9999999X999PB9", "Иванов", "Иван", "Иванович"), month(5, "555"),
              person("8888888Y888PB8", "Петрова", "Мария", ""), month(6, "666")}));
    const QStringList before = Fixtures::allRows(db);

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("APPDATA", m_appData.path());
    process.setProcessEnvironment(environment);
    QStringList command = {commandPath(), "--json", "--db", db, "--pack", dir.filePath("pack.txt")};
    command += arguments;
    for (QString& word : command)
        word = "'" + word + "'";
    process.start("script", {"-qec", command.join(u' '), "/dev/null"});
    QString out;
    qsizetype asked = 0;
    while (process.state() != QProcess::NotRunning && process.waitForReadyRead(30000)) {
        out += QString::fromUtf8(process.readAll());
        // Each answer is typed once its question has been asked.
        while (asked < typed.size() && out.count("[д/н]:") > asked)
            process.write(typed[asked++].toUtf8());
    }
    QVERIFY(process.state() == QProcess::NotRunning || process.waitForFinished(30000));
    out += QString::fromUtf8(process.readAll());
    out.remove(u'\r');

    QVERIFY2(process.exitCode() == 1, qPrintable(out));
    QCOMPARE(asked, typed.size());
    QCOMPARE(out.count("[д/н]:"), typed.size());
    const qsizetype json = out.indexOf("{\"");
    QVERIFY2(json >= 0, qPrintable(out));
    const QJsonObject result = QJsonDocument::fromJson(out.mid(json).toUtf8()).object();
    QCOMPARE(result["status"].toString(), "stopped");
    QCOMPARE(result["message"].toString(), message);
    QCOMPARE(Fixtures::allRows(db), before);
}

QTEST_GUILESS_MAIN(TestMerge)
#include "test_merge.moc"
