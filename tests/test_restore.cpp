// The way back from a merge: a backup copy checked, listed with what it holds, and copied into
// the open database by the engine.

#include "db/BackupFile.h"
#include "db/Connection.h"
#include "session/Backups.h"
#include "demo/Fixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Everything of a database file that a restore must bring back: the rows of every table, the
// schema with its indexes, and the numbers of its header that another program may keep there.
QStringList wholeContent(const QString& path)
{
    QStringList content = Fixtures::allRows(path);
    content += Fixtures::queryRows(path, "select type, name, sql from sqlite_schema order by name");
    content += Fixtures::queryRows(path, "pragma user_version");
    content += Fixtures::queryRows(path, "pragma application_id");
    return content;
}

} // namespace

class TestRestore : public QObject
{
    Q_OBJECT
private slots:
    void init();

    void restoreBringsBackTheWholeFile();
    void backupsThatMayNotBeRestored_data();
    void backupsThatMayNotBeRestored();
    void backupTellsItsPacks();
    void backupsAreFoundByTheirNames();

private:
    QString file(const QString& name) const { return m_dir->filePath(name); }

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_db;
};

void TestRestore::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_db = file(QStringLiteral("data.db"));
    Fixtures::createDatabase(m_db);
}

void TestRestore::restoreBringsBackTheWholeFile()
{
    const QString backup = file(QStringLiteral("dat2612161430.bak"));
    Fixtures::runSql(m_db, "pragma user_version = 7; pragma application_id = 42;");
    QVERIFY(QFile::copy(m_db, backup));
    const QStringList saved = wholeContent(backup);

    // After the copy: rows changed, added and deleted, a table and an index of another program,
    // other header numbers, and a file grown well beyond the copy's size.
    Fixtures::runSql(m_db,
                     "update third_pu_payments set payment_sum = 1 where month = 5;"
                     " delete from third_pu_experience;"
                     " create table other_program (x text);"
                     " create index other_index on third_pu(last_name);"
                     " insert into other_program select hex(randomblob(500))"
                     "   from (with recursive n(i) as (select 1 union all select i + 1"
                     "   from n where i < 2000) select i from n);"
                     " pragma user_version = 8; pragma application_id = 43;");
    QVERIFY(wholeContent(m_db) != saved);
    QVERIFY(Fixtures::readBytes(m_db).size() > Fixtures::readBytes(backup).size());

    Connection connection;
    connection.setFile(m_db);
    connection.connect();
    connection.restoreFrom(backup);
    // What the connection reads at once, and what another program reads once it is let go.
    QCOMPARE(connection.scalar("select count(*) from third_pu_experience").toInt(),
             Fixtures::queryText(backup, "select count(*) from third_pu_experience").toInt());
    QVERIFY(!connection.changedByOthers());
    connection.close();
    QCOMPARE(wholeContent(m_db), saved);
    QCOMPARE(Fixtures::queryText(m_db, "pragma integrity_check"), QStringLiteral("ok"));
    QVERIFY(Fixtures::readBytes(m_db).size() <= Fixtures::readBytes(backup).size());
}

// A file that is not a sound copy of the outside program's database is refused before anything
// is written, with the reason in the user's words.
void TestRestore::backupsThatMayNotBeRestored_data()
{
    QTest::addColumn<QString>("make"); // what turns a sound copy into this one
    QTest::addColumn<QString>("problem");

    QTest::newRow("sound") << ""
                           << "";
    QTest::newRow("text") << "text"
                          << "файл не является базой данных";
    QTest::newRow("empty") << "empty"
                           << "это не база данных программы ВводДПУ: no such table: organization";
    QTest::newRow("another program's") << "foreign"
                                       << "это не база данных программы ВводДПУ: no such table: "
                                          "organization";
    QTest::newRow("a column missing") << "column"
                                      << "это не база данных программы ВводДПУ: no such column: "
                                         "order_number";
    QTest::newRow("cut short") << "truncated"
                               << "файл поврежден";
    QTest::newRow("damaged page") << "damaged"
                                  << "файл поврежден";
}

void TestRestore::backupsThatMayNotBeRestored()
{
    QFETCH(QString, make);
    QFETCH(QString, problem);

    const QString backup = file(QStringLiteral("dat2612161430.bak"));
    QVERIFY(QFile::copy(m_db, backup));
    QByteArray bytes = Fixtures::readBytes(backup);
    if (make == "text") {
        Fixtures::writeBytes(backup, "ЗГЛВ=1.01=ПУ-3=2019==\r\n" + QByteArray(5000, 'x'));
    } else if (make == "empty") {
        QFile::remove(backup);
        Fixtures::runSql(backup, "pragma user_version = 1");
    } else if (make == "foreign") {
        QFile::remove(backup);
        Fixtures::runSql(backup, "create table notes (id integer primary key, text text)");
    } else if (make == "column") {
        Fixtures::runSql(backup, "alter table third_pu drop column order_number");
    } else if (make == "truncated") {
        Fixtures::writeBytes(backup, bytes.left(bytes.size() / 2));
    } else if (make == "damaged") {
        // A page of the month rows overwritten: the header and the schema still read.
        const qsizetype pageSize = 4096;
        const qsizetype page = bytes.size() / pageSize - 1;
        bytes.replace(page * pageSize, 200, QByteArray(200, '\xA5'));
        Fixtures::writeBytes(backup, bytes);
    }
    const QByteArray before = Fixtures::readBytes(backup);

    QString found;
    try {
        BackupFile copy(backup);
        found = copy.problem();
    } catch (const DatabaseFailure& failure) {
        found = QStringLiteral("не открылся: ") + failure.message();
    }
    QVERIFY2(problem.isEmpty() ? found.isEmpty() : found.startsWith(problem), qPrintable(found));
    QCOMPARE(Fixtures::readBytes(backup), before); // read, never written
}

void TestRestore::backupTellsItsPacks()
{
    BackupFile copy(m_db);
    QStringList packs;
    for (const BackupFile::Pack& pack : copy.packs())
        packs << pack.organization + " / " + pack.name + " / " + QString::number(pack.persons);
    QCOMPARE(packs,
             (QStringList{"ИП Лютик / Лютик, 2019 год, 4 квартал / 1",
                          "ООО \"Ромашка\" / Годовая, 2019 год, 4 квартал / 3",
                          "ООО \"Ромашка\" / Пустая, 2019 год, 4 квартал / 0",
                          "ЧУП \"Василёк\" / Василёк, 2019 год, 4 квартал / 1"}));
}

void TestRestore::backupsAreFoundByTheirNames()
{
    const QStringList names = {"dat2612161430.bak",    "dat2612161430-2.bak",
                               "dat2612161430-10.bak", "dat2701010900.bak",
                               "dat2512311259.bak",    "dat2612161430.bak.x1a2b3.part",
                               "dat26121614.bak",      "data.db.bak",
                               "other2612161430.bak",  "dat2613161430.bak" /* no 13th month */};
    for (const QString& name : names)
        Fixtures::writeBytes(file(name), QByteArray(name.size(), 'x'));
    QStringList found;
    for (const BackupEntry& backup : findBackups(QDir::toNativeSeparators(m_db))) {
        found << QFileInfo(backup.path).fileName() + u' '
                + backup.madeAt.toString(QStringLiteral("dd.MM.yyyy HH:mm")) + u' '
                + QString::number(backup.size);
    }
    QCOMPARE(found,
             (QStringList{"dat2701010900.bak 01.01.2027 09:00 17",
                          "dat2612161430-10.bak 16.12.2026 14:30 20",
                          "dat2612161430-2.bak 16.12.2026 14:30 19",
                          "dat2612161430.bak 16.12.2026 14:30 17",
                          "dat2512311259.bak 31.12.2025 12:59 17"}));
}

QTEST_GUILESS_MAIN(TestRestore)
#include "test_restore.moc"
