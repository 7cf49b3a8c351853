// The command's progress line: its text, and how it is drawn on a terminal.

#include "cli/ProgressLine.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cstdio>

class TestProgressLine : public QObject
{
    Q_OBJECT
private slots:
    void format_data();
    void format();
    void drawnOverItselfAndTakenOff();
};

void TestProgressLine::format_data()
{
    QTest::addColumn<qint64>("done");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<qint64>("records");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("line");

    QTest::newRow("at the start") << qint64(0) << qint64(1000) << qint64(0) << 0.0
                                  << "Прочитано 0%, записей 0, 0 в секунду, осталось —";
    QTest::newRow("half way") << qint64(500) << qint64(1000) << qint64(50) << 10.0
                              << "Прочитано 50%, записей 50, 5 в секунду, осталось 0:10";
    QTest::newRow("rounded") << qint64(200) << qint64(300) << qint64(7) << 3.0
                             << "Прочитано 66%, записей 7, 2 в секунду, осталось 0:02";
    QTest::newRow("minutes left") << qint64(100) << qint64(1000) << qint64(40) << 75.0
                                  << "Прочитано 10%, записей 40, 1 в секунду, осталось 11:15";
    QTest::newRow("hours left") << qint64(1) << qint64(100) << qint64(3) << 60.0
                                << "Прочитано 1%, записей 3, 0 в секунду, осталось 1:39:00";
    QTest::newRow("at the end") << qint64(1000) << qint64(1000) << qint64(120) << 4.0
                                << "Прочитано 100%, записей 120, 30 в секунду, осталось 0:00";
    QTest::newRow("empty file") << qint64(0) << qint64(0) << qint64(0) << 0.0
                                << "Прочитано 100%, записей 0, 0 в секунду, осталось 0:00";
}

void TestProgressLine::format()
{
    QFETCH(qint64, done);
    QFETCH(qint64, total);
    QFETCH(qint64, records);
    QFETCH(double, seconds);
    QFETCH(QString, line);
    QCOMPARE(ProgressLine::format(done, total, records, seconds), line);
}

// What the line puts on the terminal: each drawing over the one before, then nothing left.
void TestProgressLine::drawnOverItselfAndTakenOff()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("terminal"));
    std::FILE* terminal = std::fopen(QFile::encodeName(path).constData(), "wb");
    QVERIFY(terminal);
    {
        ProgressLine progress(terminal, true);
        progress.update(100, 100, 0); // the end is drawn at once
        QThread::msleep(250);         // past the pause between two drawings
        progress.update(0, 100, 0);   // a shorter line over the longer one
        progress.clear();
        progress.clear(); // nothing more: the line is off already
    }
    std::fclose(terminal);
    QFile drawn(path);
    QVERIFY(drawn.open(QIODevice::ReadOnly));

    const QString longer = QStringLiteral("Прочитано 100%, записей 0, 0 в секунду, осталось 0:00");
    const QString shorter = QStringLiteral("Прочитано 0%, записей 0, 0 в секунду, осталось —");
#ifdef _WIN32
    // A Windows console shows escape sequences as they stand unless asked otherwise: back to the
    // line's start, and blanks over what a longer line leaves.
    const QString expected = u'\r' + longer + u'\r' + shorter + QString(5, u' ') + u'\r'
        + QString(shorter.size(), u' ') + u'\r';
#else
    const QString erase = QStringLiteral("\r\x1b[K");
    const QString expected = erase + longer + erase + shorter + erase;
#endif
    QCOMPARE(QString::fromUtf8(drawn.readAll()), expected);
}

QTEST_GUILESS_MAIN(TestProgressLine)
#include "test_progressline.moc"
