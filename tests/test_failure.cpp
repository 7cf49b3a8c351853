/*
 * Checks the wording of failure messages: the closing point that the free function failureText
 * puts after a message, and the reasons that Platform gives for errno codes. Both tests are driven
 * by tables, in which a row holds an input and the text expected for it. The reasons are compared
 * with fixed Russian texts or, where a row gives none, with the system's own text, and outside
 * Windows the reason taken from errno must match as well.
 */
#include "core/Failure.h"
#include "core/Platform.h"

#include <QTest>

#include <cerrno>

class TestFailure : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs a slot named with _data before the slot of the same name without it, then calls
    // that one once for each row, so the two names must stay paired.
    void failureText_data();
    void failureText();
    void errorTexts_data();
    void errorTexts();
};

void TestFailure::failureText_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("expected");

    // A last letter, digit, question mark or slash gets a point: "a/" becomes "a/.".
    QTest::newRow("letter") << QString("no such table: organization")
                            << "no such table: organization.";
    QTest::newRow("Cyrillic letter") << QString("Ошибка") << "Ошибка.";
    QTest::newRow("digit") << QString("I/O error 102") << "I/O error 102.";
    QTest::newRow("question mark") << QString("why?") << "why?.";
    QTest::newRow("slash") << QString("a/") << "a/.";
    // These endings stay as they are, so "Done." gets no second point and an empty message does
    // not turn into a lone one.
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
    // The :: is needed: inside the class the plain name finds the test slot, which takes no
    // arguments.
    QCOMPARE(::failureText(Failure(message)), expected);
}

// The reasons that the system gives by its error codes, as the user reads them after a Russian
// sentence: the codes that files, folders and streams commonly meet in Russian, whatever the
// language of the C library; any other in the system's own words.
void TestFailure::errorTexts_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("expected"); // null: the system's own words

    QTest::newRow("ENOENT") << ENOENT << "нет такого файла или папки";
    QTest::newRow("ENOTDIR") << ENOTDIR << "часть пути не является папкой";
    QTest::newRow("EISDIR") << EISDIR << "это папка, а не файл";
    QTest::newRow("EACCES") << EACCES << "отказано в доступе";
    QTest::newRow("EPERM") << EPERM << "действие не разрешено";
    QTest::newRow("EROFS") << EROFS << "диск доступен только для чтения";
    QTest::newRow("ENOSPC") << ENOSPC << "на диске нет места";
#ifdef EDQUOT
    QTest::newRow("EDQUOT") << EDQUOT << "превышена дисковая квота";
#endif
    QTest::newRow("EFBIG") << EFBIG << "файл больше допустимого размера";
    QTest::newRow("EEXIST") << EEXIST << "файл уже существует";
    QTest::newRow("EBUSY") << EBUSY << "файл или устройство занято";
#ifdef ETXTBSY
    QTest::newRow("ETXTBSY") << ETXTBSY << "файл занят: это работающая программа";
#endif
    QTest::newRow("ENAMETOOLONG") << ENAMETOOLONG << "слишком длинное имя файла или путь";
    QTest::newRow("EMFILE") << EMFILE << "программа открыла слишком много файлов";
    QTest::newRow("ENFILE") << ENFILE << "в системе открыто слишком много файлов";
    QTest::newRow("EIO") << EIO << "ошибка ввода-вывода на диске или устройстве";
    QTest::newRow("EPIPE") << EPIPE << "программа, принимавшая вывод, закрыла канал";
#ifdef ELOOP
    QTest::newRow("ELOOP") << ELOOP
                           << "в пути слишком много символических ссылок (возможно, ссылка "
                              "указывает на себя)";
#endif
    QTest::newRow("EXDEV") << EXDEV << "файл нельзя перенести на другой диск";
    QTest::newRow("ENOTEMPTY") << ENOTEMPTY << "папка не пуста";
    QTest::newRow("ENOMEM") << ENOMEM << "не хватает памяти";
    QTest::newRow("EAGAIN") << EAGAIN << "ресурс временно недоступен";
    QTest::newRow("EINTR") << EINTR << "действие прервано";
    QTest::newRow("EBADF") << EBADF << "файл или поток не открыт";
    QTest::newRow("ENXIO") << ENXIO << "нет такого устройства или адреса";
    QTest::newRow("ENODEV") << ENODEV << "нет такого устройства";
#ifdef ESTALE
    QTest::newRow("ESTALE") << ESTALE << "файл на сетевом диске больше недоступен";
#endif
    // QString() is null, which "" would not be: an empty but non-null text would be compared as
    // the expected wording itself.
    QTest::newRow("another code: EINVAL") << EINVAL << QString();
    QTest::newRow("another code: EDOM") << EDOM << QString();
}

void TestFailure::errorTexts()
{
    QFETCH(int, code);
    QFETCH(QString, expected);

    // Checked for every code, also those worded in Russian: the system's text must come without a
    // closing point or outer blanks.
    const QString system = Platform::systemErrorText(code);
    QVERIFY(!system.isEmpty() && !system.endsWith(u'.') && system == system.trimmed());
    const QString text = Platform::errorText(code);
    QCOMPARE(text, expected.isNull() ? system : expected);
#ifndef _WIN32
    // The reason of the system's last error is worded the same way.
    errno = code;
    // errno is set only after the calls above, since a library call in between may change it.
    QCOMPARE(Platform::lastErrorText(), text);
#endif
}

// No window is needed, so the tests run with a QCoreApplication.
QTEST_GUILESS_MAIN(TestFailure)
#include "test_failure.moc"
