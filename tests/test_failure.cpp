/*
 * Checks how failureText ends a failure's message: a point is added or left out depending on the
 * last character, and the message itself is unchanged. Each row pairs a message with the exact
 * text expected.
 */
#include "core/Failure.h"

#include <QTest>

class TestFailure : public QObject
{
    Q_OBJECT
private slots:
    void failureText_data();
    void failureText();
};

void TestFailure::failureText_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("expected");

    QTest::newRow("letter") << QString("no such table: organization")
                            << "no such table: organization.";
    QTest::newRow("Cyrillic letter") << QString("Ошибка") << "Ошибка.";
    QTest::newRow("digit") << QString("I/O error 102") << "I/O error 102.";
    // The rule is not about finished sentences: a question mark still gets a point, while an
    // exclamation mark, comma, hyphen or blank does not.
    QTest::newRow("question mark") << QString("why?") << "why?.";
    QTest::newRow("slash") << QString("a/") << "a/.";
    QTest::newRow("point") << QString("Done.") << "Done.";
    QTest::newRow("comma") << QString("a,") << "a,";
    QTest::newRow("hyphen") << QString("a-") << "a-";
    QTest::newRow("exclamation") << QString("a!") << "a!";
    QTest::newRow("blank") << QString("a ") << "a ";
    QTest::newRow("empty") << QString("") << "";
}

void TestFailure::failureText()
{
    QFETCH(QString, message);
    QFETCH(QString, expected);
    // The leading :: is needed, as this slot's own name hides the free function.
    QCOMPARE(::failureText(Failure(message)), expected);
}

QTEST_GUILESS_MAIN(TestFailure)
#include "test_failure.moc"
