/*
 * Tests the three linked lists of a database (organisations, their packs, the persons of a pack)
 * through real SQLite files. A test points the connection at a file, connects and opens the
 * organisation list; that alone fills the pack list for the current organisation and the person
 * list for the current pack. From there the tests move the current row, search, write, or let a
 * second program touch the same file, and check what the lists then hold. The file's path is
 * shared by the tests, so its contents are made anew before each one.
 */
#include "core/Failure.h"
#include "db/Database.h"
#include "demo/Fixtures.h"
#include "support/OtherProgram.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

// Qt Test calls the private slots by itself: init before each test and before each data row, and a
// slot ending in _data to supply the rows of the test with the same name. A new test has to be
// declared among the slots to be run.
class TestDatabase : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void settingsOnConnect();
    void browseChainLoadsFirstRows();
    void onlyDraftPu3PacksAreShown();
    void organisationWithoutDraftsLeavesPersonsClosed();
    void emptyDatabaseLeavesListsClosed();
    void endMarksRunTheReactionOnce();
    void searchComparesWholeTextsWithoutCase_data();
    void searchComparesWholeTextsWithoutCase();
    void searchConvertsToTheColumnType();
    void searchComparesIdsAsIntegers_data();
    void searchComparesIdsAsIntegers();
    void missingColumnIsAFailure();
    void sameFileKeepsRowsAnotherClosesLists();
    void lockedForOthersAfterFirstRead();
    void filesThatDoNotOpen_data();
    void filesThatDoNotOpen();

private:
    // Lives as long as the test object and deletes its directory with the files in it when
    // destroyed.
    QTemporaryDir m_dir;
    QString m_path;
};

// The same path is used each time, so what a test deletes, inserts or overwrites is gone for the
// next one.
void TestDatabase::init()
{
    m_path = m_dir.filePath(QStringLiteral("data.db"));
    Fixtures::createDatabase(m_path);
}

// What the connection's settings do to the outside program's file: its foreign keys are
// enforced, so that no row of the merge points at a person that is not there, and a written
// file is let go with no journal beside it.
void TestDatabase::settingsOnConnect()
{
    Database db;
    db.connection.setFile(m_path);
    db.connection.connect();
    auto& c = db.connection;
    const QString orphan = QStringLiteral("insert into third_pu_payments (third_pu_id, month)"
                                          " values (9999, 1)");
    try {
        c.execute(orphan);
        QFAIL("a month row of no person was written");
    } catch (const DatabaseFailure& failure) {
        // SQLITE_CONSTRAINT is SQLite's primary result code; an extended code, such as the one for
        // foreign keys, is a different number and would not compare equal.
        QCOMPARE(failure.code(), SQLITE_CONSTRAINT);
    }
    c.execute(QStringLiteral("update third_pu_payments set note = 'x' where id = 1"));
    // The connection has to be closed first: after a write it keeps other readers out, as
    // lockedForOthersAfterFirstRead checks, and queryText reads the file by its path.
    db.connection.close();
    QVERIFY(!QFile::exists(m_path + QStringLiteral("-journal")));
    QVERIFY(!QFile::exists(m_path + QStringLiteral("-wal")));
    QCOMPARE(Fixtures::queryText(m_path, "select note from third_pu_payments where id = 1"),
             QStringLiteral("x"));
}

void TestDatabase::browseChainLoadsFirstRows()
{
    Database db;
    db.connection.setFile(m_path);
    db.connection.connect();
    // Only the first list is opened by hand. Row 0 becomes current in each list, so pack 1 and its
    // three persons follow from this one call.
    db.organizations.open();
    QCOMPARE(db.organizations.rowCount(), 4);
    QCOMPARE(db.organizations.text(QStringLiteral("name")), QStringLiteral("ООО \"Ромашка\""));
    QCOMPARE(db.packages.rowCount(), 2);
    QCOMPARE(db.packages.text(QStringLiteral("id")), QStringLiteral("1"));
    QCOMPARE(db.persons.rowCount(), 3);
    QCOMPARE(db.persons.text(QStringLiteral("last_name")), QStringLiteral("Иванов"));

    // Another organisation reloads its packs, then the persons of its first pack.
    db.organizations.moveTo(1);
    QCOMPARE(db.packages.text(QStringLiteral("id")), QStringLiteral("5"));
    QCOMPARE(db.persons.rowCount(), 1);
    QCOMPARE(db.persons.text(QStringLiteral("last_name")), QStringLiteral("Козлов"));

    // Another pack reloads its persons.
    db.organizations.moveTo(0);
    db.packages.moveTo(1);
    // The pack has no persons, so the list is open with no rows. This differs from having no pack
    // at all, where the person list is closed.
    QCOMPARE(db.persons.rowCount(), 0);
    QVERIFY(db.persons.isOpen());
}

void TestDatabase::onlyDraftPu3PacksAreShown()
{
    Database db;
    db.connection.setFile(m_path);
    db.connection.connect();
    db.organizations.open();
    QStringList aliases;
    for (int row = 0; row < db.packages.rowCount(); ++row)
        aliases << db.packages.valueAt(row, db.packages.columnIndex("alias")).toString();
    QCOMPARE(aliases, (QStringList{"Годовая", "Пустая"}));
    // Names and order of the columns are both compared, so a change to the columns the pack list
    // reads has to be made here too.
    QCOMPARE(db.packages.columns(), (QStringList{"id", "type", "year", "quarter", "alias"}));
}

// With no pack to be current there is nothing to select persons by: the pack list is open but
// empty, and the person list is closed instead of keeping the rows of the organisation shown
// before.
void TestDatabase::organisationWithoutDraftsLeavesPersonsClosed()
{
    Database db;
    db.connection.setFile(m_path);
    db.connection.connect();
    db.organizations.open();
    db.organizations.moveTo(3); // only a sent pack
    QVERIFY(db.packages.isOpen());
    QCOMPARE(db.packages.rowCount(), 0);
    QVERIFY(!db.persons.isOpen());
    QCOMPARE(db.persons.rowCount(), 0);
}

void TestDatabase::emptyDatabaseLeavesListsClosed()
{
    // Replaces the filled database that init has just made at the same path with one that has
    // tables but no organisations.
    Fixtures::createDatabase(m_path, false);
    Database db;
    db.connection.setFile(m_path);
    db.connection.connect();
    db.organizations.open();
    QVERIFY(db.organizations.isOpen());
    QCOMPARE(db.organizations.rowCount(), 0);
    QVERIFY(!db.packages.isOpen());
    QVERIFY(!db.persons.isOpen());
    QCOMPARE(db.persons.rowCount(), 0);
}

void TestDatabase::endMarksRunTheReactionOnce()
{
    // Only the first organisation, with its two draft packs.
    Fixtures::runSql(m_path,
                     QStringLiteral("delete from third_pu_payments where third_pu_id > 3;"
                                    "delete from third_pu where package_id > 1;"
                                    "delete from package where organization_id > 1;"
                                    "delete from organization where id > 1;"));
    Database db;
    db.connection.setFile(m_path);
    db.connection.connect();
    db.organizations.open();
    // The spy is attached after opening, so the reset signals of the first load are not counted.
    QSignalSpy packReloads(&db.packages, &DbList::reset);

    db.organizations.moveBy(-1); // up on the first row right after opening
    QCOMPARE(packReloads.count(), 0);

    db.packages.moveTo(1);
    QCOMPARE(db.packages.currentRow(), 1);
    db.organizations.moveBy(1); // down on the last organisation: reloads once
    // The current organisation cannot change, as there is only one, yet its packs are loaded
    // again: the pack row falls back from 1 to 0 and the persons of the first pack return.
    QVERIFY(packReloads.count() > 0);
    QCOMPARE(db.packages.currentRow(), 0);
    QCOMPARE(db.persons.rowCount(), 3);
    packReloads.clear();
    // Leaves row 0 again, so that an unwanted reload would show in the current row as well as in
    // the signal count.
    db.packages.moveTo(1);
    db.organizations.moveBy(1); // a second time: nothing
    QCOMPARE(packReloads.count(), 0);
    QCOMPARE(db.packages.currentRow(), 1);
}

void TestDatabase::searchComparesWholeTextsWithoutCase_data()
{
    QTest::addColumn<QString>("lastName");
    QTest::addColumn<bool>("found");
    QTest::newRow("capitals") << "ИВАНОВ" << true;
    QTest::newRow("small letters") << "иванов" << true;
    QTest::newRow("one letter more") << "Ивановa" << false;
    QTest::newRow("part of the text") << "Иван" << false;
    QTest::newRow("blank behind") << "Иванов " << false;
    QTest::newRow("ё and е differ") << "Пeтрова" << false;
}

void TestDatabase::searchComparesWholeTextsWithoutCase()
{
    QFETCH(QString, lastName);
    QFETCH(bool, found);
    Database db;
    db.connection.setFile(m_path);
    db.connection.connect();
    db.organizations.open();
    // Starts on the last row, so that a hit (row 0) and a miss (still row 2) end in different
    // places.
    db.persons.moveTo(2);
    QCOMPARE(db.persons.locate({QStringLiteral("last_name")}, {lastName}), found);
    // Found: Ivanov's row; not found: the current row stays.
    QCOMPARE(db.persons.currentRow(), found ? 0 : 2);
}

void TestDatabase::searchConvertsToTheColumnType()
{
    Database db;
    db.connection.setFile(m_path);
    db.connection.connect();
    db.organizations.open();
    QVERIFY(db.persons.locate({QStringLiteral("id")}, {QStringLiteral("3")}));
    QCOMPARE(db.persons.text(QStringLiteral("last_name")), QStringLiteral("Сидоров"));
    QVERIFY(db.persons.locate({QStringLiteral("id")}, {qlonglong(2)}));
    QCOMPARE(db.persons.text(QStringLiteral("last_name")), QStringLiteral("Петрова"));
    // With several columns every value has to match in the same row. The small letters in the
    // number also match; in the next search the number fits but category 02 does not, so nothing
    // is found.
    QVERIFY(db.persons.locate({QStringLiteral("insurance_number"), QStringLiteral("category_code")},
                              {QStringLiteral("3120379a001pb0"), QStringLiteral("01")}));
    QCOMPARE(db.persons.currentRow(), 0);
    QVERIFY(
        !db.persons.locate({QStringLiteral("insurance_number"), QStringLiteral("category_code")},
                           {QStringLiteral("3120379A001PB0"), QStringLiteral("02")}));
}

// Ids past 2^53, where neighbouring integers share one double: each finds its own row.
void TestDatabase::searchComparesIdsAsIntegers_data()
{
    // A QVariant column hands each value to locate in its own type: integer, text or real.
    QTest::addColumn<QVariant>("id");
    QTest::addColumn<QString>("lastName"); // empty when no row is found

    QTest::newRow("integer 2^53") << QVariant(qlonglong(9007199254740992)) << "Первый";
    // A double cannot hold 2^53 + 1 and rounds it to 2^53, the id of the neighbouring row.
    // Comparing through doubles would make both rows match.
    QTest::newRow("integer 2^53 + 1") << QVariant(qlonglong(9007199254740993)) << "Второй";
    QTest::newRow("text 2^53 + 1") << QVariant("9007199254740993") << "Второй";
    QTest::newRow("integer 2^62 + 1") << QVariant(qlonglong(4611686018427387905)) << "Четвертый";
    QTest::newRow("integer 2^53 + 2") << QVariant(qlonglong(9007199254740994)) << "";
    QTest::newRow("real 2^53") << QVariant(9007199254740992.0) << "Первый";
    QTest::newRow("real equal to an integer") << QVariant(2.0) << "Петрова";
    QTest::newRow("text of a real equal to an integer") << QVariant("2.0") << "Петрова";
    // Must not be cut down to 2, which would find the person with that id.
    QTest::newRow("real between two integers") << QVariant(2.5) << "";
}

void TestDatabase::searchComparesIdsAsIntegers()
{
    QFETCH(QVariant, id);
    QFETCH(QString, lastName);
    Fixtures::runSql(m_path,
                     "insert into third_pu (id, package_id, last_name) values"
                     " (9007199254740992, 1, 'Первый'), (9007199254740993, 1, 'Второй'),"
                     " (4611686018427387904, 1, 'Третий'), (4611686018427387905, 1, 'Четвертый')");
    Database db;
    db.connection.setFile(m_path);
    db.connection.connect();
    db.organizations.open();
    // Three persons of the fixture and the four inserted here, all in pack 1, which is current
    // after opening.
    QCOMPARE(db.persons.rowCount(), 7);
    QCOMPARE(db.persons.locate({QStringLiteral("id")}, {id}), !lastName.isEmpty());
    // A miss leaves the current row at 0, which is Иванов; a hit moves it to the row found.
    QCOMPARE(db.persons.text(QStringLiteral("last_name")),
             lastName.isEmpty() ? QStringLiteral("Иванов") : lastName);
}

void TestDatabase::missingColumnIsAFailure()
{
    Database db;
    db.connection.setFile(m_path);
    db.connection.connect();
    db.organizations.open();
    // The name is not among the pack list's columns. Asking for it throws instead of giving an
    // empty text, and locate likewise throws instead of answering that nothing was found.
    QVERIFY_THROWS_EXCEPTION(Failure, db.packages.text(QStringLiteral("package_type")));
    QVERIFY_THROWS_EXCEPTION(Failure, db.persons.locate({QStringLiteral("nope")}, {1}));
}

void TestDatabase::sameFileKeepsRowsAnotherClosesLists()
{
    Database db;
    db.connection.setFile(m_path);
    db.connection.connect();
    db.organizations.open();
    db.organizations.moveTo(1);
    // Setting the path already in use changes nothing: the connection stays and the second
    // organisation remains current.
    db.connection.setFile(m_path);
    QVERIFY(db.connection.isConnected());
    QCOMPARE(db.organizations.currentRow(), 1);
    QCOMPARE(db.persons.rowCount(), 1);

    // Another path drops the connection and closes all three lists at once; the new file is not
    // connected to until connect is called.
    db.connection.setFile(m_dir.filePath(QStringLiteral("other.db")));
    QVERIFY(!db.connection.isConnected());
    QVERIFY(!db.organizations.isOpen());
    QVERIFY(!db.packages.isOpen());
    QVERIFY(!db.persons.isOpen());
}

void TestDatabase::lockedForOthersAfterFirstRead()
{
    Database db;
    db.connection.setFile(m_path);
    db.connection.connect();
    db.organizations.open();
    // The read by open has already finished, yet its lock is still held, so a write from outside
    // is refused.
    OtherProgram other(m_path);
    QCOMPARE(other.exec("update organization set name = 'x' where id = 1"),
             QStringLiteral("database is locked"));
    // Once the tool has written, the other program cannot even read.
    db.connection.execute(QStringLiteral("update organization set address = ? where id = ?"),
                          {QStringLiteral("Минск"), 1});
    QCOMPARE(other.exec("select count(*) from organization"), QStringLiteral("database is locked"));
}

// A file that does not open leaves the lists closed and empty; the failure says why.
void TestDatabase::filesThatDoNotOpen_data()
{
    QTest::addColumn<bool>("held");          // another program holds the fixture database
    QTest::addColumn<QByteArray>("content"); // written in place of the database when not held
    QTest::addColumn<QString>("message");

    // In the user's words, with what to do: the engine's own message is English. It comes at
    // once, without waiting for the other program.
    QTest::newRow("locked by another program")
        << true << QByteArray()
        << "База данных занята другой программой: ВводДПУ или окном «Объединение пачек ПУ-3» (оно "
           "держит выбранную в нем базу данных до выхода или выбора другого файла). Закройте "
           "ВводДПУ или выйдите из окна кнопкой «Выход» и повторите действие";
    QTest::newRow("not a database")
        << false << QByteArray("just some text, not a database at all..........")
        << "Файл не является базой данных\nСообщение SQLite: file is not a database";
    QTest::newRow("no tables")
        << false << QByteArray()
        << "В базе данных нет таблицы или поля, которые читает программа: это не база данных "
           "программы ВводДПУ или база другой ее версии\nСообщение SQLite: no such table: "
           "organization";
}

void TestDatabase::filesThatDoNotOpen()
{
    QFETCH(bool, held);
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    // Has to outlive the attempt below, since its open transaction is what holds the lock.
    OtherProgram other(m_path);
    if (held)
        QCOMPARE(other.exec("pragma locking_mode = exclusive; begin exclusive;"), QString());
    else
        Fixtures::writeBytes(m_path, content);
    Database db;
    db.connection.setFile(m_path);
    // Both calls stand inside the try, so a row passes whichever of them first meets the trouble.
    // The whole message is compared, including SQLite's own wording where it is quoted.
    try {
        db.connection.connect();
        db.organizations.open();
        QFAIL("must fail");
    } catch (const Failure& failure) {
        QCOMPARE(failure.message(), message);
    }
    QVERIFY(!db.organizations.isOpen());
    QCOMPARE(db.organizations.rowCount(), 0);
}

// Supplies main with a QCoreApplication, so the tests need no display. The moc file is included
// below because the Q_OBJECT class is defined in this source and not in a header.
QTEST_GUILESS_MAIN(TestDatabase)
#include "test_database.moc"
