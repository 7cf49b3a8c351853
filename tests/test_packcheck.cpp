// The check of a pack file: the personal numbers' rule, a finding for each kind of problem with
// the merge's own outcome on the same file beside it, a check that writes nothing, and the
// command's --check.

#include "core/Failure.h"
#include "pack/PersonalNumber.h"
#include "check/PackCheck.h"
#include "session/MergeSession.h"
#include "demo/Fixtures.h"
#include "support/CommandRunner.h"
#include "support/DraftSession.h"
#include "support/OtherProgram.h"
#include "support/PackLines.h"
#include "support/ScriptedDialogs.h"
#include "support/SessionFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

#ifndef Q_OS_WIN
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace PackLines;
using Severity = PackFinding::Severity;

namespace {

// A well-formed personal number: the thirteen characters given and their check digit.
QString numbered(const QString& first13)
{
    // The result of checkDigit() is dereferenced without a test, so first13 must be thirteen
    // characters for which a digit can be worked out. For 8030387F006PB the weights 7, 3, 1 give
    // 56+0+3+0+9+8+49+45+0+0+18+25+77 = 290, so the last digit is 0 and the number becomes
    // 8030387F006PB0.
    return first13 + QString::number(*PersonalNumber::checkDigit(first13));
}

// A person who is not in the demo's draft pack, by number or by name.
const QString Novikov = person(numbered("8030387F006PB"), "Новиков", "Олег", "Игоревич");

// What the merge of a file does: goes to its end, asks the question of a name on the way (and
// goes on when answered yes), or stops before its end.
enum class Merge { GoesOn, Asks, Stops };

// Whether the merge of the session's pack file, a trial run keeping months 1 to keep, stops.
bool mergeStops(DraftSession& draft, int keep, Merge expected)
{
    // A merge can stop in three ways, and each one has to count as a stop here: an outcome other
    // than Done, a Failure thrown from the walk over the lines, and a notice that the script did
    // not expect. A dialog that is no notice is a fault of the test row and is thrown on, so that
    // it is not taken for a stop.
    try {
        // The answer Yes is scripted only for a row that expects the question. In the other rows a
        // question that comes up finds no answer waiting and shows as an unexpected dialog, and
        // findings() asks scriptDone() afterwards whether the script was used up.
        const std::optional<Answer> confirmation = expected == Merge::Asks
            ? std::optional(Answer::Yes)
            : std::nullopt;
        return draft.merge(keep, ExperienceMode::Replace, true, confirmation) != Outcome::Done;
    } catch (const Failure&) {
        // A value that cannot be read, such as the amount "x", ends the merge by this exception
        // and not by an outcome.
        return true;
    } catch (const ScriptedDialogs::UnexpectedDialog& dialog) {
        // A check before the walk stops the merge with its notice.
        if (!dialog.description.startsWith(QStringLiteral("Notice:")))
            throw;
        return true;
    }
}

// The findings of a severity, as "line: text".
QStringList findingsOf(const PackCheck& check, Severity severity)
{
    QStringList found;
    for (const PackFinding& finding : check.findings) {
        if (finding.severity == severity)
            found << QString::number(finding.line) + QStringLiteral(": ") + finding.text;
    }
    return found;
}

} // namespace

// Each test builds its own folder or DraftSession, so the tests share no state and can run alone
// or in any order. A slot whose name ends in _data fills the table from which Qt Test runs the
// slot of the same name once per row. Most tests put the check beside a second witness: the merge
// of the same file, the bytes on the disk, or the command run as a program of its own.
class TestPackCheck : public QObject
{
    Q_OBJECT

private slots:
    void personalNumbers_data();
    void personalNumbers();
    void personalNumberShapes_data();
    void personalNumberShapes();
    void findings_data();
    void findings();
    void errorsComeInTheMergesOrder_data();
    void errorsComeInTheMergesOrder();
    void databaseThatDidNotOpenIsAnError();
    void everyUnreadableValueIsListed();
    void checkWritesNothing();
    void checkReadsADatabaseInWalModeAsItIs_data();
    void checkReadsADatabaseInWalModeAsItIs();
    void checkLeavesTheJournalOfACrashedWriter();
    void commandChecks_data();
    void commandChecks();
    void commandGivesTheFindingsOfTheSession();
    void commandTellsWhyItDidNotCheck_data();
    void commandTellsWhyItDidNotCheck();
};

// Each row gives a number and the verdict expected on it. The checks are tried on numbers that
// fail in one way at a time: emptiness, length, the kind of characters, and then the check digit.
// Shape has a table of its own.
void TestPackCheck::personalNumbers_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("latinized");
    // An expected digit of -1 means that the row has none: personalNumbers() compares the digit
    // only when the verdict is WrongCheckDigit.
    QTest::addColumn<int>("expectedDigit");
    using V = PersonalNumber::Verdict;
    // 3,1,2,0,3,7,9,A=10,0,0,1,P=25,B=11 weighed 7,3,1,…: 21+3+2+0+9+7+63+30+0+0+3+25+77 = 240.
    QTest::newRow("right, digit 0") << "3120379A001PB0" << int(V::WellFormed) << false << -1;
    QTest::newRow("right, digit 7") << "4050681B002PB7" << int(V::WellFormed) << false << -1;
    QTest::newRow("right, digit 2") << "6010185D004PB2" << int(V::WellFormed) << false << -1;
    // Blanks around the number do not count towards its length: sixteen characters are given here
    // and the fourteen inside are judged.
    QTest::newRow("blanks around") << " 3120379A001PB0 " << int(V::WellFormed) << false << -1;
    QTest::newRow("wrong digit") << "3120379A001PB1" << int(V::WrongCheckDigit) << false << 0;
    // Swapping the second and third digits turns 1·3 + 2·1 = 5 into 2·3 + 1·1 = 7. The sum grows
    // from 240 to 242, so digit 2 is expected where 0 stands.
    QTest::newRow("two digits swapped")
        << "3210379A001PB0" << int(V::WrongCheckDigit) << false << 2;
    // The letters В and Р here are Cyrillic. They are weighed as the Latin B and P, and the
    // verdict is well formed, but latinized tells that letters had to be replaced.
    QTest::newRow("Cyrillic look-alikes, right")
        << "4050681В002РВ7" << int(V::WellFormed) << true << -1;
    // The expected digit is worked out after the letters are replaced:
    // 28+0+5+0+18+8+7+33+0+0+6+25+77 = 207, hence 7 and not the 3 given.
    QTest::newRow("Cyrillic look-alikes, wrong digit")
        << "4050681В002РВ3" << int(V::WrongCheckDigit) << true << 7;
    // Small letters are not raised to capitals, so a number that would be right in capitals gets
    // WrongCharacters.
    QTest::newRow("small Latin letters")
        << "3120379a001pb0" << int(V::WrongCharacters) << false << -1;
    // A letter in the last place is reported as a wrong character and not as a wrong shape,
    // because the check digit itself has to be a digit.
    QTest::newRow("a letter last") << "3120379A001PBA" << int(V::WrongCharacters) << false << -1;
    QTest::newRow("thirteen characters") << "3120379A001PB" << int(V::WrongLength) << false << -1;
    QTest::newRow("fifteen characters") << "3120379A001PB00" << int(V::WrongLength) << false << -1;
    QTest::newRow("empty") << "" << int(V::Empty) << false << -1;
    // Blanks alone give the same verdict as an empty string, not WrongLength.
    QTest::newRow("blanks only") << "   " << int(V::Empty) << false << -1;
}

void TestPackCheck::personalNumbers()
{
    QFETCH(QString, number);
    QFETCH(int, kind);
    QFETCH(bool, latinized);
    QFETCH(int, expectedDigit);
    // The enum kind is compared as an int, since the column holds an int. The digit is left
    // unchecked for the other verdicts, where the row has only -1 to offer.
    const PersonalNumber::Verdict verdict = PersonalNumber::check(number);
    QCOMPARE(int(verdict.kind), kind);
    QCOMPARE(verdict.latinized, latinized);
    if (kind == PersonalNumber::Verdict::WrongCheckDigit)
        QCOMPARE(verdict.expectedDigit, expectedDigit);
}

// Places count from 1, as a user would count them. The shape wanted is seven digits, a letter,
// three digits, two letters and a digit, so letters belong at places 8, 12 and 13.
void TestPackCheck::personalNumberShapes_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QList<int>>("digits");  // places where a digit belongs and is not
    QTest::addColumn<QList<int>>("letters"); // places where a letter belongs and is not

    using Places = QList<int>;
    QTest::newRow("right") << "3120379A001PB0" << Places() << Places();
    // Look-alike letters are replaced before the shape is judged, so Cyrillic В and Р at places 8,
    // 12 and 13 are no fault of shape.
    QTest::newRow("right after the Latin letters") << "4050681В002РВ7" << Places() << Places();
    QTest::newRow("a letter first") << "A270287A012PB1" << Places{1} << Places();
    QTest::newRow("a digit for the first letter") << "31203791001PB0" << Places() << Places{8};
    QTest::newRow("a digit for the last letter") << "3120379A001P10" << Places() << Places{13};
    QTest::newRow("a letter among the three digits") << "3120379AA01PB0" << Places{9} << Places();
    // A Cyrillic О is taken for a letter and not for the zero it resembles. Place 10 is therefore
    // reported as one where a digit belongs.
    QTest::newRow("a Cyrillic О among the digits") << "4050681В0О2РВ7" << Places{10} << Places();
    // One swap gives an entry in both lists: A stands at place 7, where a digit belongs, and 9 at
    // place 8, where a letter belongs.
    QTest::newRow("letters and digits swapped") << "312037A9001BP0" << Places{7} << Places{8};
    // The last character stays a digit, because a letter there would give WrongCharacters before
    // the shape is looked at. Places 8, 12 and 13 hold letters rightly and are missing from the
    // list.
    QTest::newRow("letters everywhere")
        << "ABCDEFGHIJKLM0" << Places{1, 2, 3, 4, 5, 6, 7, 9, 10, 11} << Places();
}

void TestPackCheck::personalNumberShapes()
{
    QFETCH(QString, number);
    QFETCH(QList<int>, digits);
    QFETCH(QList<int>, letters);
    const PersonalNumber::Verdict verdict = PersonalNumber::check(number);
    // Two empty lists mean that nothing is out of place. Such rows also carry a right check digit,
    // so WellFormed is the one verdict they can expect.
    const bool wellShaped = digits.isEmpty() && letters.isEmpty();
    // A number of the right shape has its check digit tested; one of another shape does not.
    QCOMPARE(int(verdict.kind),
             int(wellShaped ? PersonalNumber::Verdict::WellFormed
                            : PersonalNumber::Verdict::WrongShape));
    // Both lists are compared for the well-shaped rows too, which makes sure that they come back
    // empty there.
    QCOMPARE(verdict.digitsExpected, digits);
    QCOMPARE(verdict.lettersExpected, letters);
}

void TestPackCheck::findings_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("sql");        // run on the demo database first
    QTest::addColumn<int>("keep");           // the months to keep, check and merge alike
    QTest::addColumn<bool>("needsDatabase"); // found only with the database
    // For a row with -1 the line and text are not looked at, and notes are still allowed: only
    // errors and warnings must be absent.
    QTest::addColumn<int>("severity");       // -1: no error and no warning at all
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("text"); // a part of the finding's text
    QTest::addColumn<int>("merge");    // what the merge of the same file does

    // Every month once, so that the clean file does not set off the warnings about repeated or
    // missing month lines.
    const QStringList year = [] {
        QStringList months;
        for (int m = 1; m <= 12; ++m)
            months << month(m);
        return months;
    }();
    const QString period = experience("01.01.2019", "31.12.2019");
    // The columns hold plain ints, so the enum values are turned into ints once here and
    // findings() turns the merge value back.
    const int E = int(Severity::Error), W = int(Severity::Warning), N = int(Severity::Note);
    const int goesOn = int(Merge::GoesOn), stops = int(Merge::Stops), asks = int(Merge::Asks);

    QTest::newRow("clean file") << pack(QStringList{Ivanov} + year + QStringList{period})
                                << QString() << 0 << false << -1 << 0 << QString() << goesOn;
    // What the merge stops on.
    QTest::newRow("header") << (QStringList{"ЗГЛВ=2.", "ПЛАТЛ=190000001=ООО=", Ivanov, month(1)})
                            << QString() << 0 << false << E << 1 << "ЗГЛВ=1." << stops;
    QTest::newRow("no payer number") << pack({Ivanov, month(1)}, "") << QString() << 0 << false << E
                                     << 2 << "нет учетного номера" << stops;
    // Whether the payer is another one can only be told by comparing with the organisation in the
    // database, hence needsDatabase.
    QTest::newRow("another payer") << pack({Ivanov, month(1)}, "190000999") << QString() << 0
                                   << true << E << 2 << "не совпадает" << stops;
    // The organisation is known by more than one payer number. The merge accepts 100000001 as well
    // as 190000001, so this must not be reported as another payer.
    QTest::newRow("payer of the fund") << pack({Ivanov, month(1)}, "100000001") << QString() << 0
                                       << true << -1 << 0 << QString() << goesOn;
    QTest::newRow("month no number") << pack({Ivanov, month("1a")}) << QString() << 0 << false << E
                                     << 4 << "номер месяца \"1a\"" << stops;
    QTest::newRow("month 13") << pack({Ivanov, month(13)}) << QString() << 0 << false << E << 4
                              << "вне диапазона 1-12" << stops;
    QTest::newRow("amount with two commas") << pack({Ivanov, month(1, "12,3,4")}) << QString() << 0
                                            << false << E << 4 << "сумма \"12,3,4\"" << stops;
    // Month 2 is among the three kept, yet its amount is an error: a person who is to be created
    // has no earlier months in the draft to keep, so the merge reads the amount and stops. The row
    // further down with the same amount for a person already in the draft gives a warning only.
    QTest::newRow("amount of a kept month, person to be created")
        << pack({Novikov, month(2, "x")}) << QString() << 3 << false << E << 4 << "сумма \"x\""
        << stops;
    QTest::newRow("empty draft pack")
        << pack({Ivanov, month(1)})
        << "delete from third_pu_payments; delete from third_pu_experience; "
           "delete from third_pu where package_id = 1;"
        << 3 << true << E << 0 << "нет сотрудников" << stops;
    // What the merge goes on with, probably not as meant.
    QTest::newRow("wrong check digit")
        << pack({person("8030387F006PB5", "Новиков", "Олег", "Игоревич"), month(1)}) << QString()
        << 0 << false << W << 3 << "должна быть 0" << goesOn;
    QTest::newRow("Cyrillic look-alikes")
        << pack({person("4050681В002РВ7", "Петрова", "Мария", ""), month(12)}) << QString() << 0
        << false << W << 3 << "кириллические буквы" << goesOn;
    QTest::newRow("number of another shape")
        << pack({person("A270287A012PB1", "Новиков", "Олег", "Игоревич"), month(1)}) << QString()
        << 0 << false << W << 3
        << "личный номер «A270287A012PB1» не того вида, что идентификационный номер (7 цифр, "
           "латинская буква, 3 цифры, 2 латинские буквы, цифра): знак 1 должен быть цифрой"
        << goesOn;
    // Places 8 and 13 are joined in one phrase with the plural, while place 7 alone takes the
    // singular.
    QTest::newRow("number of another shape in several places")
        << pack({person("312037A9001B10", "Новиков", "Олег", "Игоревич"), month(1)}) << QString()
        << 0 << false << W << 3
        << "цифра): знак 7 должен быть цифрой, знаки 8 и 13 - латинскими буквами" << goesOn;
    QTest::newRow("number too short")
        << pack({person("8030387F006", "Новиков", "Олег", "Игоревич"), month(1)}) << QString() << 0
        << false << W << 3 << "из 11 знаков" << goesOn;
    // The number is a single blank, which counts as empty. The merge then has nothing but the name
    // to look for the person by.
    QTest::newRow("empty number") << pack({person(" ", "Новиков", "Олег", "Игоревич"), month(1)})
                                  << QString() << 0 << false << W << 3 << "искать сотрудника по ФИО"
                                  << goesOn;
    QTest::newRow("empty last name")
        << pack({person(numbered("8030387F006PB"), "", "Олег", "Игоревич"), month(1)}) << QString()
        << 0 << false << W << 3 << "фамилия пуста" << goesOn;
    QTest::newRow("empty category")
        << pack({person(numbered("8030387F006PB"), "Новиков", "Олег", "Игоревич", ""), month(1)})
        << QString() << 0 << false << W << 3 << "код категории пуст" << goesOn;
    QTest::newRow("number twice") << pack({Ivanov, month(1), Ivanov, month(2)}) << QString() << 0
                                  << false << W << 5 << "уже был в записи в строке 3" << goesOn;
    QTest::newRow("month twice") << pack({Ivanov, month(1), month(1, "5,00")}) << QString() << 0
                                 << false << W << 5 << "уже был в строке 4" << goesOn;
    QTest::newRow("kept month") << pack({Ivanov, month(4), month(2)}) << QString() << 3 << false
                                << W << 5 << "строки месяца 2" << goesOn;
    // The merge passes over a kept month of a person in the draft without reading its amount, so
    // "x" does no harm. Reporting an error here would claim a stop that does not happen.
    QTest::newRow("kept month of a person in the draft, its amount unreadable")
        << pack({Ivanov, month(2, "x"), month(4)}) << QString() << 3 << false << W << 4
        << "не запишет строки месяца 2" << goesOn;
    // The year has two digits, so the text is not a full date and the merge leaves the period out.
    // The warning is the only sign of that loss.
    QTest::newRow("short date") << pack({Ivanov, month(1), experience("01.01.19", "31.12.2019")})
                                << QString() << 0 << false << W << 5 << "пропустит" << goesOn;
    // The text has the form of a date but names the 31st of February, so the form alone is not
    // enough to accept it.
    QTest::newRow("no such day") << pack({Ivanov, month(1), experience("31.02.2019", "31.12.2019")})
                                 << QString() << 0 << false << W << 5 << "«31.02.2019»" << goesOn;
    QTest::newRow("start after end")
        << pack({Ivanov, month(1), experience("01.07.2019", "01.01.2019")}) << QString() << 0
        << false << W << 5 << "позже" << goesOn;
    // The merge reads a value only up to its closing =, so this line yields no amount. The whole
    // line is lost without the merge stopping.
    QTest::newRow("an amount without its closing =")
        << pack({Ivanov, "НЧСЛ=1=1500,00"}) << QString() << 0 << false << W << 4
        << "после «1500,00» в конце строки нет знака «=»: объединение не читает значение без него "
           "(сумму в поле 3) и ничего из этой строки не запишет"
        << goesOn;
    // Cutting one character takes away the last = only. The amount and the other fields are still
    // closed, so just the code in field 14 is lost and the warning must say so, unlike the row
    // above.
    QTest::newRow("a min wage code without its closing =")
        << pack({Ivanov, month(1).chopped(1)}) << QString() << 0 << false << W << 4
        << "после «1» в конце строки нет знака «=»: объединение не читает значение без него (код "
           "в поле 14) и запишет остальные значения строки без него"
        << goesOn;
    // Here the last field is closed and the extra text comes after it. No value is lost, so there
    // is nothing to warn about.
    QTest::newRow("text past the fields read")
        << pack({Ivanov, month(1) + "примечание"}) << QString() << 0 << false << -1 << 0
        << QString() << goesOn;
    // Values that the outside program's columns cannot hold: the merge writes them as they are.
    const QString narrowAmount
        = "pragma writable_schema = on; update sqlite_master set sql = replace(sql, "
          "'payment_sum decimal(15,2)', 'payment_sum decimal(10,2)') where name = "
          "'third_pu_payments';";
    // A copy is taken because QString::replace() changes the string it is called on. The text
    // decimal(10,2) occurs only in the new definition, so the search for decimal(15,2) stays
    // intact and the column becomes real, a type without a bound.
    const QString unboundAmount = QString(narrowAmount).replace("decimal(10,2)", "real");
    const QString narrowName = "pragma writable_schema = on; update sqlite_master set sql = "
                               "replace(sql, 'last_name varchar(100)', 'last_name varchar(5)') "
                               "where name = 'third_pu';";
    // A column decimal(15,2) has 15 digits, two of them after the comma, which leaves 13 before
    // it. The finding is expected without a database too, so the check has these bounds at hand
    // when it cannot read them.
    QTest::newRow("an amount of 21 digits")
        << pack({Ivanov, month(1, "123456789012345678901")}) << QString() << 0 << false << W << 4
        << "сумма «123456789012345678901» («Сумма выплат») длиннее, чем вмещает поле payment_sum "
           "базы данных (decimal(15,2)): в ней 21 цифра до запятой, а в поле не больше 13; "
           "объединение запишет ее как есть, но программа ВводДПУ такую сумму не вместит"
        << goesOn;
    QTest::newRow("an amount of 14 digits, no comma")
        << pack({Ivanov, month(1, "12345678901234")}) << QString() << 0 << false << W << 4
        << "в ней 14 цифр до запятой, а в поле не больше 13" << goesOn;
    // The sign and the leading zeros do not count: 1234567890123 has exactly 13 digits, the most
    // that fit. Together with the row above this fixes the bound from both sides.
    QTest::newRow("an amount of 13 digits after zeros")
        << pack({Ivanov, month(1, "-0001234567890123,45")}) << QString() << 0 << false << -1 << 0
        << QString() << goesOn;
    // With decimal(10,2) there is room for 10 - 2 = 8 digits before the comma, and the amount has
    // 9. It would fit the usual 13, so the warning shows that the bound came from the database and
    // not from the built-in one.
    QTest::newRow("an amount over the database's own bound")
        << pack({Ivanov, month(1, "123456789")}) << narrowAmount << 0 << true << W << 4
        << "(decimal(10,2)): в ней 9 цифр до запятой, а в поле не больше 8" << goesOn;
    // The same 21 digits are a warning by the usual bound. The type read from the database has
    // none and takes precedence.
    QTest::newRow("an amount where the database sets no bound")
        << pack({Ivanov, month(1, "123456789012345678901")}) << unboundAmount << 0 << true << -1
        << 0 << QString() << goesOn;
    // The finding quotes the first 40 letters and an ellipsis, so that a very long value does not
    // flood the message, while the count still gives the full 40000.
    QTest::newRow("a last name of 40000 letters") << pack(
        {person(numbered("8030387F006PB"), QString(40000, u'Я'), "Олег", "Игоревич"), month(1)})
                                                  << QString() << 0 << false << W << 3
                                                  << "текст «" + QString(40, u'Я')
            + "…» (фамилия) длиннее, чем вмещает поле last_name базы данных (varchar(100)): в "
              "нем 40000 знаков, а в поле не больше 100; объединение запишет его целиком, но "
              "программа ВводДПУ такой текст не вместит"
                                                  << goesOn;
    QTest::newRow("a last name over the database's own bound")
        << pack({Novikov, month(1)}) << narrowName << 0 << true << W << 3
        << "текст «Новиков» (фамилия) длиннее, чем вмещает поле last_name базы данных "
           "(varchar(5)): в нем 7 знаков, а в поле не больше 5"
        << goesOn;
    // The replacement includes the quotes around the new text, so only the new definition gets
    // capitals and the search text still matches. Column names in SQLite do not depend on case,
    // and the lookup of the bound must not either.
    QTest::newRow("a column that the database spells in capitals")
        << pack({Novikov, month(1)})
        << QString(narrowName).replace("'last_name varchar(5)'", "'LAST_NAME varchar(5)'") << 0
        << true << W << 3 << "(varchar(5)): в нем 7 знаков, а в поле не больше 5" << goesOn;
    // The last name has 6 letters against a bound of 5, but the merge does not write the name of a
    // person it finds in the draft. A warning would speak of a write that does not happen.
    QTest::newRow("a long name of a person in the draft is not written")
        << pack({Ivanov, month(1)}) << narrowName << 0 << true << -1 << 0 << QString() << goesOn;
    QTest::newRow("a min wage code of three characters")
        << pack({Ivanov, month("1", "1000,00", "123")}) << QString() << 0 << false << W << 4
        << "текст «123» (код в поле 14) длиннее, чем вмещает поле min_wage_code базы данных "
           "(varchar(2)): в нем 3 знака"
        << goesOn;
    // The length is taken after a zero is put in front of the code: «1 » becomes «01 », three
    // characters against the two of varchar(2). Measured as it stands in the file, it would fit.
    QTest::newRow("a min wage code of one character and a blank")
        << pack({Ivanov, month("1", "1000,00", "1 ")}) << QString() << 0 << false << W << 4
        << "текст «01 » (код в поле 14)" << goesOn;
    // A date of 10 characters with a blank on each side makes 12. The blanks do not keep the merge
    // from reading the date, but they go into the column with it.
    QTest::newRow("a date with blanks around")
        << pack({Ivanov, month(1), experience(" 01.07.2019 ", "31.12.2019")}) << QString() << 0
        << false << W << 5
        << "текст « 01.07.2019 » (дата начала периода стажа) длиннее, чем вмещает поле start_date "
           "базы данных (varchar(10)): в нем 12 знаков"
        << goesOn;
    // Two pack files joined: the merge passes over their second header and payer line.
    QTest::newRow("a second header")
        << pack({Ivanov, month(1), Header, "ПЛАТЛ=190000001=ООО=", Novikov, month(2)}) << QString()
        << 0 << false << W << 5
        << "еще одна строка заголовка «ЗГЛВ=1.01=ПУ-3=2019==» (первая - строка 1): похоже, в файл "
           "соединены две пачки; объединение пропустит эту строку, и записи после нее объединит "
           "как записи плательщика из строки 2 («190000001»)"
        << goesOn;
    // The payer is the same, so the records after this line still go where they belong. That makes
    // it a note, while another payer's line is a warning.
    QTest::newRow("a second payer line of the same payer")
        << pack({Ivanov, month(1), Header, "ПЛАТЛ=190000001=ООО=", Novikov, month(2)}) << QString()
        << 0 << false << N << 6
        << "строка плательщика с тем же учетным номером «190000001», что в строке 2: объединение "
           "пропустит ее"
        << goesOn;
    QTest::newRow("a second payer line of another payer")
        << pack({Ivanov, month(1), "ПЛАТЛ=190000002=ЧУП=", Novikov, month(2)}) << QString() << 0
        << false << W << 5
        << "строка плательщика с другим учетным номером «190000002» (в строке 2 - «190000001»): "
           "похоже, в файл соединены пачки двух плательщиков; объединение пропустит эту строку, и "
           "записи после нее объединит как записи плательщика «190000001»"
        << goesOn;
    QTest::newRow("no month lines") << pack({Ivanov, period}) << QString() << 0 << false << W << 3
                                    << "нет строк о начислениях" << goesOn;
    // The number is in the draft but the last name differs, so the merge does not take the two for
    // one person and adds a second one with the same number.
    QTest::newRow("names differ, a second person made")
        << pack({person("3120379A001PB0", "Иванова", "Иван", "Иванович"), month(1)}) << QString()
        << 0 << true << W << 3 << "создаст еще одного" << goesOn;
    // Both first names begin with И. Comparing initials would miss the difference, so the whole
    // names have to be compared.
    QTest::newRow("first names differ past the first letter")
        << pack({person("3120379A001PB0", "Иванов", "Игорь", "Иванович"), month(1)}) << QString()
        << 0 << true << W << 3 << "ФИО «Иванов Иван Иванович»" << goesOn;
    // What the merge would do, with the database.
    QTest::newRow("not outgoing") << pack(
        {person("3120379A001PB0", "Иванов", "Иван", "Иванович", "01", "К"), month(1)})
                                  << QString() << 0 << false << N << 3 << "пропустит" << goesOn;
    // The same file gives a warning in the row about look-alike letters. A line can carry several
    // findings, and has() looks for one among them without minding the others.
    QTest::newRow("found after the Latin letters")
        << pack({person("4050681В002РВ7", "Петрова", "Мария", ""), month(12)}) << QString() << 0
        << true << N << 3 << "«4050681B002PB7»" << goesOn;
    // The number is well formed but unknown to the draft, so the search falls back on the name.
    // The merge asks before it takes that person, and the row expects the same wording in the
    // note.
    QTest::newRow("found by name: the question")
        << pack({person(numbered("9999999A999PB"), "Иванов", "Иван", "Иванович"), month(1)})
        << QString() << 0 << true << N << 3
        << "Найден сотрудник 3120379A001PB0 Иванов Иван Иванович 01" << asks;
    QTest::newRow("created") << pack({Novikov, month(1)}) << QString() << 0 << true << N << 3
                             << "создаст нового" << goesOn;
    // The demo's draft holds more persons than this file names. The note is about persons with no
    // record, so it has no line to point at.
    QTest::newRow("draft person no record names") << pack({Ivanov, month(1)}) << QString() << 0
                                                  << true << N << 0 << "нет ни в одной" << goesOn;
}

void TestPackCheck::findings()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, sql);
    QFETCH(int, keep);
    QFETCH(bool, needsDatabase);
    QFETCH(int, severity);
    QFETCH(int, line);
    QFETCH(QString, text);
    QFETCH(int, merge);

    // The SQL of the row runs on the demo database before the check, so that the check and the
    // merge after it meet the same state.
    DraftSession draft(lines, sql);
    const std::optional<PackCheck> withDatabase = draft.session.checkPackFile(draft.packPath, keep);
    QVERIFY(withDatabase);
    QCOMPARE(withDatabase->databasePath, draft.db);
    // Without a database the file alone is checked, as the command without --db checks it.
    ScriptedDialogs dialogs;
    // A second session that was given no database, to separate the findings of the file alone from
    // those that need the draft pack.
    MergeSession alone(dialogs);
    const std::optional<PackCheck> fileOnly = alone.checkPackFile(draft.packPath, keep);
    QVERIFY(fileOnly);
    // How each person would be found can be told only with a database, so the field has to be
    // empty rather than full of zeros.
    QVERIFY(!fileOnly->ways);

    // Severity, line and part of the text must meet in one finding. Tested apart, they could be
    // satisfied by three different ones.
    const auto has = [&](const PackCheck& check) {
        for (const PackFinding& finding : check.findings) {
            if (int(finding.severity) == severity && finding.line == line
                && finding.text.contains(text))
                return true;
        }
        return false;
    };
    if (severity < 0) {
        QCOMPARE(findingsOf(*withDatabase, Severity::Error), QStringList());
        QCOMPARE(findingsOf(*withDatabase, Severity::Warning), QStringList());
    } else {
        QVERIFY2(has(*withDatabase),
                 qPrintable(withDatabase->findings.isEmpty()
                                ? QStringLiteral("no finding")
                                : withDatabase->findings.last().lineText()));
        // Works in both directions: a finding marked as needing the database must be absent
        // without it, and any other must be there without it.
        QCOMPARE(has(*fileOnly), !needsDatabase);
    }

    // The check says the merge stops exactly where the merge does stop.
    const bool stops = mergeStops(draft, keep, Merge(merge));
    // First the row's own claim about the merge is tested, then the check against the merge.
    // Without the first comparison a wrong entry in the table would go unnoticed.
    QCOMPARE(stops, merge == int(Merge::Stops));
    QCOMPARE(withDatabase->hasErrors(), stops);
    QVERIFY(draft.dialogs.scriptDone());
}

// The rows break several conditions at once, so that the order of the errors matters. The check
// lists every failed condition, while the merge shows only the first, which the last column gives
// in the merge's own words.
void TestPackCheck::errorsComeInTheMergesOrder_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("sql");        // run on the demo database first
    QTest::addColumn<QStringList>("errors"); // the start of each error, "line: text", in order
    QTest::addColumn<QString>("stop");       // what the merge stops with; PACK for its file

    // The pack is kept but its status changes, so the organisation is left without a draft.
    const QString noDraftPack = "update package set status = 'SENT' where organization_id = 1;";
    const QString noPersons = "delete from third_pu_payments; delete from third_pu_experience; "
                              "delete from third_pu where package_id = 1;";
    // One number is made null and the other an empty string, so both ways of leaving a column
    // unfilled are covered.
    const QString noPayerNumbers = "update organization set unp_tax = null, unp_fond = '' "
                                   "where id = 1;";
    const QStringList body{Ivanov, month(1)};
    const QString wrongHeader = "ЗГЛВ=2.01=ПУ-3=2019==";
    const QString empty = "Таблица с данными пуста, объединение невозможно";
    const QString unread = "Не удалось прочитать учетный номер плательщика";
    const QString format = "Файл PACK имеет неправильный формат";
    const QString differs = "Учетный номер плательщика в исходной и загружаемой пачке не совпадает";
    // The expected texts are only the beginnings of the errors. The number before the colon is the
    // line, and 0 stands for errors that come from the database.
    const QString draftError = "0: у организации нет черновой пачки ПУ-3: объединение невозможно";
    const QString personsError = "0: в черновой пачке нет сотрудников: объединение невозможно";
    const QString numbersError = "0: в программе ВводДПУ у организации не заполнен учетный номер";
    const QString headerError = "1: первая строка файла не начинается с «ЗГЛВ=1.»";
    const QString payerError = "2: во второй строке нет учетного номера плательщика";
    const QString otherPayer = "2: учетный номер плательщика «190000999» не совпадает";

    QTest::newRow("no draft pack") << pack(body) << noDraftPack << QStringList{draftError} << empty;
    // The file lacks its payer number as well, but the merge looks at the persons first and stops
    // with the message about the empty table.
    QTest::newRow("no persons, no payer number in the file")
        << pack(body, "") << noPersons << QStringList{personsError, payerError} << empty;
    QTest::newRow("no payer numbers of the organisation, none in the file")
        << pack(body, "") << noPayerNumbers << QStringList{numbersError, payerError} << unread;
    QTest::newRow("no payer numbers of the organisation, another header")
        << (QStringList{wrongHeader, "ПЛАТЛ=190000001=ООО="} + body) << noPayerNumbers
        << QStringList{numbersError, headerError} << unread;
    QTest::newRow("every check fails")
        << (QStringList{wrongHeader, "ПЛАТЛ= =ООО="} + body) << noDraftPack + noPayerNumbers
        << QStringList{draftError, numbersError, headerError, payerError} << empty;
    // The header is looked at before the payer number, so the merge complains of the format
    // although the payer differs too.
    QTest::newRow("another header, another payer")
        << (QStringList{wrongHeader, "ПЛАТЛ=190000999=ООО="} + body) << QString()
        << QStringList{headerError, otherPayer} << format;
    QTest::newRow("another payer")
        << pack(body, "190000999") << QString() << QStringList{otherPayer} << differs;
}

void TestPackCheck::errorsComeInTheMergesOrder()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, sql);
    QFETCH(QStringList, errors);
    QFETCH(QString, stop);

    DraftSession draft(lines, sql);
    const std::optional<PackCheck> check = draft.session.checkPackFile(draft.packPath, 3);
    QVERIFY(check);
    const QStringList found = findingsOf(*check, Severity::Error);
    // The sizes are compared first because the loop uses one index for both lists. It also catches
    // an error too many, which comparing the beginnings would not.
    QCOMPARE(found.size(), errors.size());
    for (int e = 0; e < errors.size(); ++e)
        QVERIFY2(found[e].startsWith(errors[e]), qPrintable(found.join('\n')));

    // The merge of the same files stops with the first of them, writing nothing.
    const QStringList rows = draft.allRows();
    draft.dialogs.expectNotice();
    const Outcome merged = draft.merge(3, ExperienceMode::Replace);
    QCOMPARE(merged, Outcome::Stopped);
    // The format message names the file, whose path is known only now. PACK in the expected text
    // is replaced by it, and the other messages pass through unchanged.
    QCOMPARE(merged.reason(), QString(stop).replace("PACK", draft.packPath));
    QVERIFY(draft.dialogs.scriptDone());
    QCOMPARE(draft.allRows(), rows);
}

// The script of dialogs must be laid out before each call that opens one. The session is built by
// hand here, because the database has to fail to open.
void TestPackCheck::databaseThatDidNotOpenIsAnError()
{
    // The window keeps a database chosen that did not open: the merge stops on it.
    QTemporaryDir folder;
    const QString db = QDir::toNativeSeparators(folder.filePath("data.db"));
    const QString packPath = QDir::toNativeSeparators(folder.filePath("pack.txt"));
    // Plain text in place of a database, so the file exists and can be chosen but SQLite cannot
    // read it.
    Fixtures::writeBytes(db, "no database\n");
    Fixtures::writePack(packPath, pack({Ivanov, month(1)}));
    ScriptedDialogs dialogs;
    MergeSession session(dialogs);
    dialogs.expectDatabaseFile(db);
    dialogs.expectInformation(); // "Не удалось открыть файл"
    QCOMPARE(session.openDatabase(), Outcome::Stopped);
    dialogs.expectPackFile(packPath);
    QCOMPARE(session.openPackFile(), Outcome::Done);

    const std::optional<PackCheck> check = session.checkPackFile(packPath, 3);
    QVERIFY(check);
    // The path is still reported, which tells this case from a check that was given no database at
    // all and would have no error to show.
    QCOMPARE(check->databasePath, db);
    QCOMPARE(findingsOf(*check, Severity::Error),
             QStringList{"0: база данных не открыта: объединение невозможно, пока она не выбрана "
                         "снова"});
    dialogs.expectNotice();
    MergeSettings settings;
    // The same number of months as in the check, so both are asked about the same merge.
    settings.monthsToKeep = 3;
    const Outcome merged = session.mergePack(settings);
    QCOMPARE(merged.reason(), QString("Таблица с данными пуста, объединение невозможно"));
    QVERIFY(dialogs.scriptDone());
}

void TestPackCheck::everyUnreadableValueIsListed()
{
    // Three bad values in two lines, and a month: the merge names only the first of them.
    DraftSession draft(pack({Ivanov, month(1, "x"), month("II"), month(3), month(4, "1 000")}));
    const std::optional<PackCheck> check = draft.session.checkPackFile(draft.packPath, 0);
    QVERIFY(check);
    QCOMPARE(findingsOf(*check, Severity::Error).size(), 3);
    QVERIFY(findingsOf(*check, Severity::Error)[0].startsWith("4: сумма \"x\""));
    QVERIFY(findingsOf(*check, Severity::Error)[1].startsWith("5: номер месяца \"II\""));
    QVERIFY(findingsOf(*check, Severity::Error)[2].startsWith("7: сумма \"1 000\""));
    // Its line names the record and the line as the merge's failure names them.
    QVERIFY(check->findings.first().lineText().startsWith(
        inIvanov(4).replace(QStringLiteral(" файла пачки"), QString())));
    try {
        // Reaching the next line would mean that the merge accepted the amount "x", so it fails
        // the test. The handler then expects the first of the three errors and no other.
        draft.merge(0, ExperienceMode::Replace, true);
        QFAIL("the merge went on");
    } catch (const Failure& failure) {
        QVERIFY(failure.message().startsWith(inIvanov(4) + "сумма \"x\""));
    }
    // The log says that the file was checked, and how it came out.
    QVERIFY(!draft.session.workLog()
                 .lines()
                 .filter(QRegularExpression("^Проверен файл пачки .*pack.txt: 3 ошибки,"))
                 .isEmpty());
}

void TestPackCheck::checkWritesNothing()
{
    // The file would create one person and holds an unreadable amount, so the check has to follow
    // both paths, either of which could leave a trace.
    DraftSession draft(pack({Ivanov, month(1), Novikov, month(2, "x")}));
    const Database& database = draft.session.database();
    // A row other than the first is chosen, so that a check which moved the list back to its start
    // would be noticed.
    draft.session.choosePerson(ListMove::to(1));
    const QByteArray before = Fixtures::readBytes(draft.db);
    const QByteArray packBefore = Fixtures::readBytes(draft.packPath);
    // The list of files is taken as well as their bytes, because a backup or a journal left behind
    // would change neither of the two files.
    const QStringList folder = QDir(QFileInfo(draft.db).path()).entryList(QDir::Files);
    const std::optional<PackCheck> check = draft.session.checkPackFile(draft.packPath, 3);
    QVERIFY(check && check->hasErrors());
    // The persons the merge would create are not in the list, and it stays where it was.
    QCOMPARE(database.persons.currentRow(), 1);
    // Still the demo's three persons: the one who would be created is not added.
    QCOMPARE(database.persons.rowCount(), 3);
    // Closed before the file is read, so that anything the connection still held back would have
    // reached the file and would show in the comparison.
    SessionFiles::connection(draft.session).close();
    QCOMPARE(Fixtures::readBytes(draft.db), before);
    QCOMPARE(Fixtures::readBytes(draft.packPath), packBefore);
    QCOMPARE(QDir(QFileInfo(draft.db).path()).entryList(QDir::Files), folder);
}

void TestPackCheck::checkReadsADatabaseInWalModeAsItIs_data()
{
    QTest::addColumn<bool>("writerOpen"); // the writer still at work, or gone with its log left
    QTest::newRow("writer at work") << true;
    QTest::newRow("writer gone, its log beside the file") << false;
}

// In write-ahead-log mode committed rows can stand in the -wal file alone. The check must read
// them from there without folding them into the database, which would be a write.
void TestPackCheck::checkReadsADatabaseInWalModeAsItIs()
{
    QFETCH(bool, writerOpen);
    QTemporaryDir folder;
    const QString written = folder.filePath("written.db");
    const QString packPath = folder.filePath("pack.txt");
    Fixtures::createDatabase(written);
    // The mode is stored in the database file, so it holds for the connections opened later, the
    // writer's included.
    Fixtures::runSql(written, "pragma journal_mode = wal");
    // The outside program's rows that are only in its log: another payer number and Novikov.
    auto writer = std::make_unique<OtherProgram>(written);
    // Automatic checkpoints are switched off first, as one of them would move the new rows into
    // the database file and leave nothing to prove.
    const QString rows = QStringLiteral(
                             "pragma wal_autocheckpoint = 0; "
                             "update organization set unp_tax = '190000009' where id = 1; "
                             "insert into third_pu (package_id, insurance_number, last_name, "
                             "first_name, middle_name, category_code) values (1, '%1', "
                             "'Новиков', 'Олег', 'Игоревич', '01');")
                             .arg(numbered("8030387F006PB"));
    // exec() gives back an error text, so an empty string means that every statement went through.
    QCOMPARE(writer->exec(rows.toUtf8().constData()), QString());
    QString db = written;
    if (!writerOpen) {
        // The file and its log as a writer killed before its checkpoint leaves them.
        db = folder.filePath("data.db");
        // Both files are copied while the writer is still open. The last connection to close folds
        // the log into the database and removes it, so closing first would leave no log to copy.
        QVERIFY(QFile::copy(written, db));
        QVERIFY(QFile::copy(written + "-wal", db + "-wal"));
        writer.reset();
    }
    // Makes sure that the rows are waiting in the log. With an empty one the rest would pass
    // without testing what it is for.
    QVERIFY(QFileInfo(db + "-wal").size() > 0);
    Fixtures::writePack(packPath, pack({Novikov, month(1)}, "190000009"));
    const QByteArray before = Fixtures::readBytes(db);
    const QByteArray logBefore = Fixtures::readBytes(db + "-wal");

    const CommandRun run
        = CommandRunner(folder.path()).run({"--check", "--pack", packPath, "--db", db, "--json"});
    QVERIFY2(run.status == 0, qPrintable(run.err + run.out));
    // The rows of the log were read: the payer number agrees, Novikov is there.
    const QJsonObject check = run.json().value("check").toObject();
    // The payer number 190000009 exists only in the log. Had the check read the file alone, it
    // would have found another payer and reported an error.
    QCOMPARE(check.value("errors").toInt(), 0);
    // The person too is only in the log, so one found by number and none created shows that the
    // log was read.
    QCOMPARE(check.value("persons").toObject().value("by_number").toInt(), 1);
    QCOMPARE(check.value("persons").toObject().value("created").toInt(), 0);
    // Nothing was written: the file is still in write-ahead-log mode, its log still beside it.
    QCOMPARE(Fixtures::readBytes(db), before);
    QCOMPARE(Fixtures::readBytes(db + "-wal"), logBefore);
    // Bytes 18 and 19 of an SQLite header are the versions for writing and reading, and 2 in both
    // means write-ahead-log mode. Changing the journal mode back would turn them into 1.
    QCOMPARE(before.mid(18, 2), QByteArray("\x02\x02"));
}

void TestPackCheck::checkLeavesTheJournalOfACrashedWriter()
{
#ifdef Q_OS_WIN
    QSKIP("needs fork() to leave a writer's journal behind");
#else
    // The rename must touch more pages than the writer's small cache can hold, which is why the
    // database is filled with 2000 persons.
    QTemporaryDir folder;
    const QString db = folder.filePath("data.db");
    const QString packPath = folder.filePath("pack.txt");
    Fixtures::createLargeDatabase(db, 2000);
    Fixtures::writePack(packPath, pack({Novikov, month(1)}));
    // Another program renames every person and dies before its commit: with a small cache the
    // new pages reach the file, and the old ones wait in the journal beside it.
    const pid_t child = fork();
    if (child == 0) {
        // Runs in the child only. It must not return from this block, or a second copy of the test
        // would go on running.
        OtherProgram writer(db);
        writer.exec("pragma cache_size = 10; begin; update third_pu set last_name = 'X';");
        // _exit() runs no destructors and no exit handlers. An ordinary end would close the
        // connection, roll the transaction back and remove the journal that the test needs.
        _exit(0); // before its commit, and without closing the file
    }
    int status = 0;
    // The child must be gone before the files are read, since its locks and writes would otherwise
    // mix with the check.
    QCOMPARE(waitpid(child, &status, 0), child);
    const QString journal = db + "-journal";
    QVERIFY(QFileInfo::exists(journal));
    const QByteArray before = Fixtures::readBytes(db);
    const QByteArray journalBefore = Fixtures::readBytes(journal);

    // The check may not roll the journal back, which is a write: it says who may.
    const CommandRun run
        = CommandRunner(folder.path()).run({"--check", "--pack", packPath, "--db", db, "--json"});
    // Status 2 means that the check could not be made, unlike 1, which means that it was made and
    // found errors.
    QCOMPARE(run.status, 2);
    const QString told = "Не удалось открыть файл\nПричина: В файле базы данных осталась "
                         "незаконченная запись: программа, которая писала в него, прервалась и "
                         "оставила рядом с ним журнал (файл с окончанием «-journal»). Проверка "
                         "файла пачки только читает базу данных и не может отменить эту запись: "
                         "откройте базу данных в программе ВводДПУ или выберите ее в окне "
                         "«Объединение пачек ПУ-3» кнопкой «...» (запись будет отменена по "
                         "журналу) и повторите проверку\nСообщение SQLite: attempt to write a "
                         "readonly database";
    QVERIFY2(run.err.contains(told), qPrintable(run.err));
    // Both files are compared: rolling back would restore the old pages in the database and remove
    // the journal.
    QCOMPARE(Fixtures::readBytes(db), before);
    QCOMPARE(Fixtures::readBytes(journal), journalBefore);
    QCOMPARE(QDir(folder.path()).entryList({"*.bak"}, QDir::Files), QStringList());
#endif
}

// The rows cover the command's statuses: 0 without errors, even when there are warnings, 1 with
// errors, 2 when a file could not be opened, and 64 for options that do not go together. DB and
// PACK stand for paths that commandChecks() fills in.
void TestPackCheck::commandChecks_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("options"); // after --check --pack FILE
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("out"); // lines the output holds
    QTest::addColumn<QString>("err");     // a part of the error stream

    // Records of new persons, 14 lines each from line 3: the month lines of line 40 and 90 get
    // an amount that is no number.
    QStringList body;
    for (int i = 0; i < 10; ++i) {
        // The index is padded to two digits to keep the number at its full length: i = 2 gives
        // 8030302F006PB, whose sum 247 makes the check digit 7.
        body << person(numbered(QStringLiteral("80303%1F006PB").arg(i, 2, 10, QChar(u'0'))),
                       QStringLiteral("Фамилия%1").arg(i), "Имя", "Отчество");
        for (int m = 1; m <= 12; ++m)
            body << month(m);
        body << experience("01.01.2019", "31.12.2019");
    }
    QStringList twoBad = pack(body);
    for (const int line : {40, 90}) {
        // Lines count from 1 and the list from 0. The test stops here if a change to the record's
        // length moves the month lines away from these places.
        QVERIFY(twoBad[line - 1].startsWith("НЧСЛ="));
        twoBad[line - 1].replace("=1000,00=", "=1000.00.00=");
    }
    const QStringList digitSlip = pack(
        {person("8030387F006PB5", "Новиков", "Олег", "Игоревич"), month(1)});

    QTest::newRow("two unreadable amounts")
        << twoBad << QStringList() << 1
        << QStringList{"Строка 40 (сотрудник 8030302F006PB7 Фамилия2 Имя Отчество): сумма "
                       "\"1000.00.00\" не является числом: объединение остановится на этой "
                       "строке, и все его изменения будут отменены",
                       "Строка 90 (сотрудник 8030306F006PB5 Фамилия6 Имя Отчество): сумма "
                       "\"1000.00.00\" не является числом: объединение остановится на этой "
                       "строке, и все его изменения будут отменены",
                       "Итого: 2 ошибки"}
        << QString();
    // A warning alone leaves the status at 0, so a script that calls the command is not held up by
    // a probable slip.
    QTest::newRow("only a wrong check digit")
        << digitSlip << QStringList() << 0
        << QStringList{"Строка 3 (сотрудник 8030387F006PB5 Новиков Олег Игоревич): контрольная "
                       "цифра личного номера «8030387F006PB5» не сходится: по первым 13 знакам "
                       "она должна быть 0, возможна опечатка в номере",
                       "Итого: Ошибок нет, 1 предупреждение",
                       "Записей о сотрудниках: 1, из них исходящих (И): 1"}
        << QString();
    // The totals of how persons would be found appear only with a database. The number is unknown
    // to the draft, so the one person is to be created.
    QTest::newRow("with the database") << digitSlip << QStringList{"--db", "DB"} << 0
                                       << QStringList{"Объединение найдет по личному номеру: 0, "
                                                      "по номеру с латинскими буквами: 0, по ФИО "
                                                      "с вопросом: 0; создаст новых сотрудников: 1"}
                                       << QString();
    QTest::newRow("another organisation's pack")
        << digitSlip << QStringList{"--db", "DB", "--organization", "2"} << 1
        << QStringList{"Строка 2: учетный номер плательщика «190000001» не совпадает с номерами "
                       "организации в программе ВводДПУ (190000002): объединение остановится, "
                       "ничего не записав"}
        << QString();
    // The error belongs to no line, so the output names the draft pack where the others have
    // «Строка».
    QTest::newRow("an organisation without a draft pack")
        << digitSlip << QStringList{"--db", "DB", "--organization", "4"} << 1
        << QStringList{"Черновая пачка: у организации нет черновой пачки ПУ-3: объединение "
                       "невозможно"}
        << QString();
    QTest::newRow("two pack files joined")
        << pack({Novikov, month(1), Header, "ПЛАТЛ=190000002=ЧУП=", Novikov, month(2)})
        << QStringList() << 0
        << QStringList{"Строка 5: еще одна строка заголовка «ЗГЛВ=1.01=ПУ-3=2019==» (первая - "
                       "строка 1): похоже, в файл соединены две пачки; объединение пропустит эту "
                       "строку, и записи после нее объединит как записи плательщика из строки 2 "
                       "(«190000001»)",
                       "Строка 6: строка плательщика с другим учетным номером «190000002» (в "
                       "строке 2 - «190000001»): похоже, в файл соединены пачки двух "
                       "плательщиков; объединение пропустит эту строку, и записи после нее "
                       "объединит как записи плательщика «190000001»"}
        << QString();
    QTest::newRow("a trial run is no check")
        << digitSlip << QStringList{"--dry-run"} << 64 << QStringList()
        << "--check не сочетается с --dry-run";
    QTest::newRow("a pack without the database")
        << digitSlip << QStringList{"--package", "1"} << 64 << QStringList()
        << "--package с --check требует --db";
    // An empty list of lines keeps commandChecks() from writing the pack file at all.
    QTest::newRow("no such pack file")
        << QStringList() << QStringList() << 2 << QStringList() << "Не удалось открыть файл";
    // Refused as a wrong use of the options, so the pack file is not replaced by the report about
    // it.
    QTest::newRow("report over the pack file")
        << digitSlip << QStringList{"--report", "PACK"} << 64 << QStringList() << "файлом пачки";
}

void TestPackCheck::commandChecks()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, options);
    QFETCH(int, status);
    QFETCH(QStringList, out);
    QFETCH(QString, err);

    QTemporaryDir folder;
    const QString db = folder.filePath("data.db");
    const QString packPath = folder.filePath("pack.txt");
    Fixtures::createDatabase(db);
    if (!lines.isEmpty())
        Fixtures::writePack(packPath, lines);
    // Taken before the command runs, and compared in every row, including those that end in an
    // error.
    const QByteArray dbBefore = Fixtures::readBytes(db);
    // The anchors let only an argument that is exactly DB or PACK be replaced, so options and
    // paths that contain these letters stay as they are.
    options.replaceInStrings(QRegularExpression("^DB$"), db);
    options.replaceInStrings(QRegularExpression("^PACK$"), packPath);

    const CommandRun run
        = CommandRunner(folder.path()).run(QStringList{"--check", "--pack", packPath} + options);
    QCOMPARE(run.status, status);
    const QStringList printed = run.out.split('\n');
    // The expected text may be a whole line or a part of one, and the output is printed in full
    // when it is missing.
    for (const QString& line : out)
        QVERIFY2(printed.contains(line) || run.out.contains(line), qPrintable(run.out));
    if (!err.isEmpty())
        QVERIFY2(run.err.contains(err), qPrintable(run.err));
    // A check writes nothing: no backup beside the database, the database as it was.
    QCOMPARE(Fixtures::readBytes(db), dbBefore);
    QCOMPARE(QDir(folder.path()).entryList({"*.bak"}, QDir::Files), QStringList());
}

// The command and a session in this process check the same two files. The command writes neither
// of them, so the session afterwards meets the same state and the findings must agree one by one.
void TestPackCheck::commandGivesTheFindingsOfTheSession()
{
    // The demo as the demo maker writes it: its deliberate slip and what the merge will do.
    QTemporaryDir folder;
    const QString db = folder.filePath("data.db");
    const QString packPath = QDir::toNativeSeparators(folder.filePath("pack.txt"));
    Fixtures::createDatabase(db);
    Fixtures::writePack(packPath, Fixtures::demoPackLines());
    const QString report = folder.filePath("check.csv");
    // The months kept are given as 3 here and again to checkPackFile() below. Different numbers
    // would give different warnings about kept months.
    const CommandRun run = CommandRunner(folder.path())
                               .run({"--check", "--pack", packPath, "--db", db, "--keep-months",
                                     "3", "--json", "--report", report});
    // The demo's findings include three warnings but no error, hence status 0.
    QCOMPARE(run.status, 0);
    const QJsonArray findings = run.json().value("findings").toArray();

    ScriptedDialogs dialogs;
    MergeSession session(dialogs);
    dialogs.expectDatabaseFile(QDir::toNativeSeparators(db));
    session.openDatabase();
    const std::optional<PackCheck> check = session.checkPackFile(packPath, 3);
    QVERIFY(check);
    // Compared before the loop, which reads check->findings by the index of the JSON array.
    QCOMPARE(findings.size(), check->findings.size());
    for (int f = 0; f < findings.size(); ++f) {
        const QJsonObject finding = findings[f].toObject();
        const PackFinding& same = check->findings[f];
        // The order counts as well as the content, because each finding is compared with the one
        // at the same place.
        QCOMPARE(finding.value("text").toString(), same.text);
        QCOMPARE(finding.value("line").toInt(), same.line);
        QCOMPARE(finding.value("insurance_number").toString(), same.insuranceNumber);
    }
    QCOMPARE(findingsOf(*check, Severity::Warning).size(), 3);
    QVERIFY(findingsOf(*check, Severity::Warning).join('\n').contains("8030387F006PB5"));
    QCOMPARE(run.json().value("check").toObject().value("warnings").toInt(), 3);
    // The figures are the check's: a check merges nothing.
    QVERIFY(run.json().value("counts").isNull());

    // The report holds the same findings, a line each, after the header lines.
    const QByteArray bytes = Fixtures::readBytes(report);
    // The report begins with the UTF-8 byte order mark EF BB BF and ends its lines with CR LF, so
    // the bytes are tested before they are decoded.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF" + QStringLiteral("Проверка файла пачки\r\n").toUtf8()));
    const QString csv = QString::fromUtf8(bytes);
    for (const PackFinding& finding : check->findings)
        QVERIFY2(csv.contains(finding.text), qPrintable(finding.text));
}

// Each row names files that commandTellsWhyItDidNotCheck() lays out in its folder or leaves out on
// purpose. The first line of the message is the same for all, so only the reason is given here.
void TestPackCheck::commandTellsWhyItDidNotCheck_data()
{
    QTest::addColumn<QString>("pack");     // the pack file's name in the folder
    QTest::addColumn<QString>("database"); // the database's, or empty for none
    QTest::addColumn<QString>("reason");

    QTest::newRow("no such pack file") << "none.txt" << QString() << "Причина: файл не существует";
    QTest::newRow("a pack file that is a folder")
        << "folder" << QString() << "Причина: это папка, а не файл";
    // The pack file is in order here, so the failure comes from the database alone.
    QTest::newRow("no such database") << "pack.txt"
                                      << "none.db"
                                      << "Причина: файл не существует";
    QTest::newRow("a database that is no database")
        << "pack.txt"
        << "text.db"
        << "Причина: файл не является базой данных программы ВводДПУ";
}

void TestPackCheck::commandTellsWhyItDidNotCheck()
{
    QFETCH(QString, pack);
    QFETCH(QString, database);
    QFETCH(QString, reason);

    QTemporaryDir folder;
    Fixtures::writePack(folder.filePath("pack.txt"), Fixtures::demoPackLines());
    Fixtures::writeBytes(folder.filePath("text.db"), "no database\n");
    // A folder under the name that the second row passes as a pack file.
    QVERIFY(QDir(folder.path()).mkdir("folder"));
    QStringList arguments{"--check", "--json", "--pack", folder.filePath(pack)};
    // Without a name the option is left out altogether, which is not the same as --db with an
    // empty path.
    if (!database.isEmpty())
        arguments << "--db" << folder.filePath(database);
    const CommandRun run = CommandRunner(folder.path()).run(arguments);
    QCOMPARE(run.status, 2);
    // The reason once on stderr, and the same as the result's message.
    const QString told = "Не удалось открыть файл\n" + reason;
    // Counted rather than searched for, since a message printed by two layers of the program would
    // still be found.
    QCOMPARE(run.err.count(told), 1);
    const QJsonObject json = run.json();
    QCOMPARE(json.value("status").toString(), "failed");
    QCOMPARE(json.value("message").toString(), told);
    // Nothing was checked or merged: no figures that claim nothing was found.
    QVERIFY(json.value("check").isNull());
    QVERIFY(json.value("findings").isNull());
    QVERIFY(json.value("counts").isNull());
}

// Makes a main() with a core application and no graphical one, so the tests need no display:
// dialogs are answered by ScriptedDialogs. The .moc file has to be included because the Q_OBJECT
// class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestPackCheck)
#include "test_packcheck.moc"
