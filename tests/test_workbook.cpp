// The workbooks for Excel where they cannot be written as they should: what the library refuses
// is a failed save, never a workbook cut short reported as a whole one.

#include "merge/PackCheck.h"
#include "merge/PackCheckWorkbook.h"
#include "merge/Reconciliation.h"
#include "merge/ReconciliationWorkbook.h"
#include "demo/Fixtures.h"

#include <QTemporaryDir>
#include <QTest>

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
        person.found = Reconciliation::Found::ByNumber;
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

} // namespace

class TestWorkbook : public QObject
{
    Q_OBJECT
private slots:
    void refusalOfTheLibraryIsAFailedSave_data();
    void refusalOfTheLibraryIsAFailedSave();
};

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
