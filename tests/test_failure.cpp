#include "core/Failure.h"

#include <QTest>

class TestFailure : public QObject
{
    Q_OBJECT
private slots:
    void failureText_data();
    void failureText();
    void silentAbortShowsNothing();
};

void TestFailure::failureText_data()
{
    QTest::addColumn<QStringList>("chain"); // outermost first
    QTest::addColumn<QString>("expected");

    QTest::newRow("letter") << QStringList{"no such table: organization"}
                            << "no such table: organization.";
    QTest::newRow("Cyrillic letter") << QStringList{"Ошибка"} << "Ошибка.";
    QTest::newRow("digit") << QStringList{"I/O error 102"} << "I/O error 102.";
    QTest::newRow("question mark") << QStringList{"why?"} << "why?.";
    QTest::newRow("slash") << QStringList{"a/"} << "a/.";
    QTest::newRow("point") << QStringList{"Done."} << "Done.";
    QTest::newRow("comma") << QStringList{"a,"} << "a,";
    QTest::newRow("hyphen") << QStringList{"a-"} << "a-";
    QTest::newRow("exclamation") << QStringList{"a!"} << "a!";
    QTest::newRow("blank") << QStringList{"a "} << "a ";
    QTest::newRow("empty") << QStringList{""} << "";
    QTest::newRow("inner cause") << QStringList{"outer", "inner"} << "inner.";
    QTest::newRow("empty inner cause") << QStringList{"outer", ""} << "outer.";
    QTest::newRow("innermost non-empty") << QStringList{"outer", "middle", ""} << "middle.";
    QTest::newRow("three levels") << QStringList{"outer", "", "deep"} << "deep.";
}

void TestFailure::failureText()
{
    QFETCH(QStringList, chain);
    QFETCH(QString, expected);
    Failure failure(chain.takeLast());
    while (!chain.isEmpty())
        failure = Failure(chain.takeLast(), failure);
    QCOMPARE(::failureText(failure), expected);
}

void TestFailure::silentAbortShowsNothing()
{
    QCOMPARE(::failureText(Failure::silentAbort()), QString());
}

QTEST_GUILESS_MAIN(TestFailure)
#include "test_failure.moc"
