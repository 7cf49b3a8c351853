// Times a whole merge on a generated draft pack: bench_merge [PERSONS] [NEW_PERCENT]
// The database holds PERSONS persons with twelve month rows each; the pack file brings twelve
// month lines and two experience periods for every one of them, and NEW_PERCENT of its records
// name persons who are not yet in the draft pack and are created by the merge.

#include "session/MergeSession.h"
#include "demo/Fixtures.h"
#include "support/ScriptedDialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int persons = args.size() > 1 ? args[1].toInt() : 20000;
    const int newPercent = args.size() > 2 ? args[2].toInt() : 10;
    QTextStream out(stdout);

    QTemporaryDir dir;
    qputenv("APPDATA", dir.path().toLocal8Bit());
    const QString db = QDir::toNativeSeparators(dir.filePath(QStringLiteral("data.db")));
    const QString packPath = QDir::toNativeSeparators(dir.filePath(QStringLiteral("pack.txt")));

    Fixtures::createDatabase(db, false);
    Fixtures::runSql(db, QStringLiteral(R"SQL(
        begin;
        insert into organization (id, name, unp_tax, unp_fond) values (1, 'Бенч', '190000001', '');
        insert into package (id, organization_id, package_type, status) values (1, 1, 'THIRD_PU', 'DRAFT');
        with recursive n(i) as (select 1 union all select i + 1 from n where i < %1)
        insert into third_pu (id, package_id, insurance_number, last_name, first_name, middle_name,
                              category_code, third_pu_original_id)
          select i, 1, printf('%07dA%03dPB1', i, i % 1000), 'Фамилия' || i, 'Имя', 'Отчество', '01', i
          from n;
        with recursive m(k) as (select 1 union all select k + 1 from m where k < 12)
        insert into third_pu_payments (third_pu_id, third_pu_original_id, month, payment_sum)
          select p.id, p.id, k, 100 from third_pu p, m;
        commit;
    )SQL").arg(persons));

    QStringList lines = {QStringLiteral("ЗГЛВ=1.01=ПУ-3=2019=="),
                         QStringLiteral("ПЛАТЛ=190000001=Бенч=")};
    const int newEvery = newPercent > 0 ? 100 / newPercent : 0;
    for (int i = 1; i <= persons; ++i) {
        const bool isNew = newEvery && i % newEvery == 0;
        const int number = isNew ? persons + i : i;
        lines << QStringLiteral("<ПУ-3=И=%1=%2=Фамилия%3=Имя=Отчество=01=")
                     .arg(i)
                     .arg(QStringLiteral("%1A%2PB1").arg(number, 7, 10, QChar(u'0')).arg(
                         number % 1000, 3, 10, QChar(u'0')))
                     .arg(number);
        for (int m = 1; m <= 12; ++m)
            lines << QStringLiteral("НЧСЛ=%1=1500,%2=0=15,00=420,00=90,00=15,00=510,00=====1=")
                         .arg(m)
                         .arg(i % 100, 2, 10, QChar(u'0'));
        lines << QStringLiteral("СТАЖ=01.01.2019=30.06.2019==ОБЩ=")
              << QStringLiteral("СТАЖ=01.07.2019=31.12.2019==ОБЩ=");
    }
    Fixtures::writePack(packPath, lines);

    ScriptedDialogs dialogs;
    MergeSession session(dialogs);
    dialogs.expectDatabaseFile(db);
    session.OpenSourceDatabase();
    dialogs.expectPackFile(packPath);
    session.OpenPackFile();
    session.MonthsToKeep = 3;
    session.ShowMonthsToKeep();

    QElapsedTimer timer;
    timer.start();
    const bool done = session.MergePack() == Outcome::Done;
    const double seconds = timer.elapsed() / 1000.0;
    const int created = newEvery ? persons / newEvery : 0;
    out << "persons in the pack file: " << persons << " (" << created << " created)\n"
        << "lines: " << lines.size() << "\n"
        << "merge: " << (done ? "done" : "stopped") << " in " << seconds << " s, "
        << qRound(persons / seconds) << " persons/s, " << qRound(lines.size() / seconds)
        << " lines/s\n";
    return done ? 0 : 1;
}
