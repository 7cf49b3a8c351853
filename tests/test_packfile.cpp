/*
 * Checks how PackFile turns the bytes of a file into lines and how PackFormat tells lines apart
 * and reads their fields, months and amounts. A table function ending in _data fills named
 * columns, and the test of the same name fetches them row by row, so column names and types must
 * agree on both sides. The file tests write bytes to a temporary folder, give PackFile the path
 * and code page with assign(), and open it with rewind() or open() before reading. Later tests
 * follow PackFile through its states NoFile and NotOpen, its error codes and its sharing with
 * other programs.
 */
#include "core/Failure.h"
#include "core/Platform.h"
#include "pack/PackFile.h"
#include "pack/PackFormat.h"
#include "demo/Fixtures.h"
#include "support/OtherProgram.h"

#include <QDir>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <stdexcept>

// QTest keeps table values by their meta type, so the types used as columns are declared here, at
// global scope and ahead of the first addColumn or QFETCH that names them.
Q_DECLARE_METATYPE(PackFormat::LineKind)
Q_DECLARE_METATYPE(std::optional<int>)
Q_DECLARE_METATYPE(std::optional<double>)

namespace {

// Reads a pack file as the merge walks it: the header and payer lines without an end test,
// then every line while the end test allows.
QStringList walk(PackFile& pack)
{
    // After assign() the file is not open yet; the rewind opens it and can raise an input/output
    // error, which walk lets through.
    pack.rewind();
    // A braced list is evaluated from left to right, so the header is surely read before the payer
    // line. An empty file gives two empty strings here.
    QStringList lines{pack.readLine(), pack.readLine()};
    // The end test comes before the read, so a 0x1A at the start of a line stops the walk without
    // adding an empty line.
    while (!pack.atEnd())
        lines << pack.readLine();
    return lines;
}

// The code of the input/output error that action raises; 0 when it raises none.
int errorCode(const std::function<void()>& action, QString* message = nullptr)
{
    // Exceptions of other types pass through and fail the calling test instead of being taken for
    // an error code.
    try {
        action();
    } catch (const InOutError& error) {
        // The text is written only when an error is caught; otherwise the caller's string keeps
        // what it held.
        if (message)
            *message = error.message();
        return error.code();
    }
    return 0;
}

// QByteArray takes the count first and the character second; with the two swapped the call would
// still compile and give other bytes.
QByteArray repeated(char c, qsizetype count)
{
    return QByteArray(count, c);
}

} // namespace

// QTest runs the private slots of one object in the order they are declared, so the tests share
// the temporary folder and the files left in it. A test that needs certain content must write it
// itself.
class TestPackFile : public QObject
{
    Q_OBJECT
private slots:
    void linesFollowTheByteRules_data();
    void linesFollowTheByteRules();
    void linesAcrossBlockBoundaries_data();
    void linesAcrossBlockBoundaries();
    void longLineIsReadWhole();
    void multiByteCodePage_data();
    void multiByteCodePage();
    void codePagesOfEitherKind_data();
    void codePagesOfEitherKind();
    void codePageWhereTheSystemsIsUtf8_data();
    void codePageWhereTheSystemsIsUtf8();
    void headerTest_data();
    void headerTest();
    void kindsOfLines_data();
    void kindsOfLines();
    void fields_data();
    void fields();
    void payerNumber_data();
    void payerNumber();
    void monthTexts_data();
    void monthTexts();
    void amountTexts_data();
    void amountTexts();
    void amountsReadAsTheLibraryReadsThem();

    void noFileRewindFails102();
    void pathOver259CharactersIsRefused();
    void openingFailures_data();
    void openingFailures();
    void sharedForReadingOnlyWhileOpen();
    void rewindStartsOverWithCurrentContent();
    void failedRewindKeepsPathAndRetries();
    void readingPastTheEndGivesEmptyLines();

private:
    QString file(const QString& name) const { return m_dir.filePath(name); }
    // Each call replaces the same pack.txt. On Windows a PackFile that still has it open makes the
    // write throw, so a test closes it first.
    QString writeFile(const QByteArray& bytes)
    {
        const QString path = file(QStringLiteral("pack.txt"));
        Fixtures::writeBytes(path, bytes);
        return path;
    }

    // The folder and its files are deleted with the test object, after the last test.
    QTemporaryDir m_dir;
};

void TestPackFile::linesFollowTheByteRules_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");

    // The bytes are Windows-1251 while the test reads them in Platform::ansiCodePage(), so the
    // Cyrillic rows hold where that page decodes as Windows-1251.
    const QByteArray month = Fixtures::cp1251(QStringLiteral("НЧСЛ=1=1500,00="));
    const QString monthText = QStringLiteral("НЧСЛ=1=1500,00=");

    QTest::newRow("LF") << "h\np\n" + month + "\n" << QStringList{"h", "p", monthText};
    QTest::newRow("CR LF") << "h\r\np\r\n" + month + "\r\n" << QStringList{"h", "p", monthText};
    // A carriage return is dropped wherever it stands and does not end a line: "ab", CR, "cd"
    // gives the one line "abcd".
    QTest::newRow("lone CR between letters vanishes")
        << QByteArray("h\r\np\r\nab\rcd\r\n") << QStringList{"h", "p", "abcd"};
    QTest::newRow("CR CR LF") << QByteArray("h\np\nab\r\r\n") << QStringList{"h", "p", "ab"};
    QTest::newRow("last line without a break")
        << "h\np\n" + month << QStringList{"h", "p", monthText};
    QTest::newRow("empty lines") << QByteArray("h\np\n\n\nx") << QStringList{"h", "p", "", "", "x"};
    // The mark ends the line as a line feed would, and reading goes on with "cd". The literal is
    // split after \x1A because c and d are hex digits and would otherwise join the escape.
    QTest::newRow("0x1A inside a line cuts it") << QByteArray("h\np\nab\x1A"
                                                              "cd\r\n")
                                                << QStringList{"h", "p", "ab", "cd"};
    // Here the mark comes where a line would begin, so atEnd() answers true and neither "cd" nor
    // "ef" is read, though the bytes are there.
    QTest::newRow("0x1A at a line start ends the file") << QByteArray("h\np\nab\r\n\x1A"
                                                                      "cd\r\nef\r\n")
                                                        << QStringList{"h", "p", "ab"};
    QTest::newRow("0x1A right after the payer line")
        << QByteArray("h\np\n\x1A") << QStringList{"h", "p"};
    // walk reads the header without an end test, so readLine() gives an empty line and steps over
    // the mark. "h" then becomes the second line and "p" the first one read in the loop.
    QTest::newRow("0x1A at the header start empties it") << QByteArray("\x1A"
                                                                       "h\np\n")
                                                         << QStringList{"", "h", "p"};
    // Both empty strings come from the two reads that walk does without an end test.
    QTest::newRow("empty file") << QByteArray() << QStringList{"", ""};
    // The size 8 is given because the constructor would otherwise stop at the NUL: four bytes for
    // "h" and "p" with their breaks, then a, NUL, b and the line feed.
    QTest::newRow("NUL bytes stay") << QByteArray("h\np\na\0b\n", 8)
                                    << QStringList{"h", "p", QString::fromUtf16(u"a\u0000b", 3)};
    // In Windows-1251 Ё, ё, the quotes and № lie outside the unbroken run from А to я, so decoding
    // by one fixed offset would pass the other rows but fail this one.
    QTest::newRow("Cyrillic and the Windows-1251 extras")
        << "h\np\n" + Fixtures::cp1251(QStringLiteral("Пётр «Ёж» №1")) + "\n"
        << QStringList{"h", "p", QStringLiteral("Пётр «Ёж» №1")};
}

void TestPackFile::linesFollowTheByteRules()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    PackFile pack;
    pack.assign(writeFile(bytes), Platform::ansiCodePage());
    QCOMPARE(walk(pack), lines);
}

void TestPackFile::linesAcrossBlockBoundaries_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");

    // The prefix "h\np\n" is four bytes; the filler line ends one byte before the block ends.
    const qsizetype filler = PackFile::BufferSize - 4 - 1;
    const QString fillerText(filler, u'a');
    // The prefix and filler take BufferSize - 1 bytes together, so the first byte a row appends is
    // the last of the first block and the second one opens the next block.
    const QByteArray start = "h\np\n" + repeated('a', filler);

    // The carriage return closes the first block and the line feed opens the second; they must
    // still make one break, with no empty line between the filler and "z".
    QTest::newRow("CR LF split by the block end")
        << start + "\r\nz" << QStringList{"h", "p", fillerText, "z"};
    // The end test has to look into the next block to find the mark; judging by the used-up block
    // alone would give a wrong answer.
    QTest::newRow("line feed last in the block, 0x1A first in the next") << start
            + "\n\x1A"
              "z\n" << QStringList{"h", "p", fillerText};
    // The mark cuts the filler line, and "z" at the start of the next block is a line of its own.
    QTest::newRow("0x1A last in the block") << start
            + "\x1A"
              "z" << QStringList{"h", "p", fillerText, "z"};
    QTest::newRow("lone CR split by the block end") << start + "\rb\n"
                                                    << QStringList{"h", "p", fillerText + "b"};
}

void TestPackFile::linesAcrossBlockBoundaries()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    PackFile pack;
    pack.assign(writeFile(bytes), Platform::ansiCodePage());
    QCOMPARE(walk(pack), lines);
}

void TestPackFile::longLineIsReadWhole()
{
    // A line of 10 MB: many blocks, one line.
    const qsizetype length = 10 * 1024 * 1024;
    // In Windows-1251 this letter is one byte, so the line takes 10,485,760 bytes and as many
    // characters.
    const QByteArray letter = Fixtures::cp1251(QStringLiteral("ж"));
    PackFile pack;
    pack.assign(writeFile("h\np\n" + letter.repeated(length) + "\r\nz"), Platform::ansiCodePage());
    const QStringList lines = walk(pack);
    // QCOMPARE leaves the function when it fails, so the indexing below is reached only with four
    // lines.
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines[2].size(), length);
    // The length alone would not show a character decoded wrongly at a block boundary; counting
    // the letter does.
    QCOMPARE(lines[2].count(u'ж'), length);
    QCOMPARE(lines[3], QStringLiteral("z"));
}

void TestPackFile::multiByteCodePage_data()
{
    // Where the system's ANSI code page is UTF-8, the pack is decoded line by line through a
    // converter instead of the single-byte table.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");

    const QByteArray header = QStringLiteral("ЗГЛВ=1.01=").toUtf8();
    const QByteArray person = QStringLiteral("<ПУ-3=И=1=Ёлкин=").toUtf8();
    QTest::newRow("Cyrillic key words")
        << header + "\r\np\r\n" + person + "\n"
        << QStringList{QStringLiteral("ЗГЛВ=1.01="), "p", QStringLiteral("<ПУ-3=И=1=Ёлкин=")};
    QTest::newRow("lone CR between two characters")
        << header + "\np\n" + QStringLiteral("Ж\rж").toUtf8() + "\n"
        << QStringList{QStringLiteral("ЗГЛВ=1.01="), "p", QStringLiteral("Жж")};
    QTest::newRow("0x1A cuts a line") << QByteArray("h\np\n") + person
            + "\x1A"
              "z" << QStringList{"h", "p", QStringLiteral("<ПУ-3=И=1=Ёлкин="), "z"};

    // A two-byte character whose first byte ends one block and second byte begins the next.
    const qsizetype filler = PackFile::BufferSize - 4 - 1;
    // The filler ends one byte before the block does, so the two bytes of ж fall on either side of
    // the boundary. Decoding block by block without joining them would give replacement
    // characters.
    QTest::newRow("character split by the block end")
        << "h\np\n" + repeated('a', filler) + QStringLiteral("ж").toUtf8() + "\nz"
        << QStringList{"h", "p", QString(filler, u'a') + QStringLiteral("ж"), "z"};
}

void TestPackFile::multiByteCodePage()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    PackFile pack;
    // The code page is named outright, so the converter is tested whatever the system's own code
    // page is.
    pack.assign(writeFile(bytes), "UTF-8");
    QCOMPARE(walk(pack), lines);
}

// A pack file in any code page reads back as written: the single-byte ones through their table,
// those whose bytes start sequences through the converter, whichever the probe of the code page
// finds it is.
void TestPackFile::codePagesOfEitherKind_data()
{
    QTest::addColumn<QByteArray>("codePage");
    QTest::addColumn<QString>("text");

    const QString russian = QStringLiteral("<ПУ-3=И=1=Ёлкин=Жанна=Щукина=");
    for (const char* single : {"windows-1251", "IBM866", "KOI8-R", "ISO-8859-5"})
        QTest::newRow(single) << QByteArray(single) << russian;
    QTest::newRow("UTF-8") << QByteArray("UTF-8") << russian;
    // In Shift_JIS and GBK the second byte of a character is 0x40 or higher, so it can't pass for
    // a line break, 0x1A or the = between fields.
    QTest::newRow("Shift_JIS") << QByteArray("Shift_JIS") << QStringLiteral("<ПУ-3=И=1=日本=ЖЁ=");
    QTest::newRow("GBK") << QByteArray("GBK") << QStringLiteral("<ПУ-3=И=1=中文=Жж=");
}

void TestPackFile::codePagesOfEitherKind()
{
    QFETCH(QByteArray, codePage);
    QFETCH(QString, text);
    QStringEncoder encoder(codePage.constData());
    // The set of converters depends on how Qt was built, so a missing one skips the row rather
    // than failing it.
    if (!encoder.isValid())
        QSKIP("Qt has no converter for this code page here");
    const QByteArray line = encoder.encode(text);
    PackFile pack;
    pack.assign(writeFile("h\r\np\r\n" + line + "\r\nz"), codePage);
    // The extra parentheses keep the commas inside the braces from being taken as further
    // arguments of the macro.
    QCOMPARE(walk(pack), (QStringList{"h", "p", text, "z"}));
}

// Where the system's code page is UTF-8 (an option of Windows), a file that is no UTF-8 is read
// in Windows-1251, as every payroll program writes it; a UTF-8 file is read as before.
void TestPackFile::codePageWhereTheSystemsIsUtf8_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("system");
    QTest::addColumn<QByteArray>("codePage");
    QTest::addColumn<QString>("firstLine"); // as read in that code page

    const QString header = QStringLiteral("ЗГЛВ=1.01=ПУ-3=2019==");
    const QByteArray crLf = "\r\n";
    QTest::newRow("Windows-1251") << Fixtures::cp1251(header) + crLf << QByteArray("UTF-8")
                                  << QByteArray("windows-1251") << header;
    QTest::newRow("UTF-8") << header.toUtf8() + crLf << QByteArray("UTF-8") << QByteArray("UTF-8")
                           << header;
    // Plain ASCII bytes are valid UTF-8 too, so nothing speaks for Windows-1251 and the system's
    // page is kept.
    QTest::newRow("Latin letters alone") << QByteArray("ABC=1") + crLf << QByteArray("UTF-8")
                                         << QByteArray("UTF-8") << QStringLiteral("ABC=1");
    QTest::newRow("empty") << QByteArray() << QByteArray("UTF-8") << QByteArray("UTF-8")
                           << QString();
    // A character cut where the first megabyte ends is no slip.
    const QByteArray long1 = QByteArray(PackFile::BufferSize - 1, 'x');
    // The x's take BufferSize - 1 bytes, which leaves the first byte of Ж as the last of the first
    // block. A check of that block alone sees half a character and must not take the file for
    // Windows-1251.
    QTest::newRow("UTF-8 cut at the first megabyte")
        << long1 + QStringLiteral("Ж").toUtf8() << QByteArray("UTF-8") << QByteArray("UTF-8")
        << QString::fromLatin1(long1) + QStringLiteral("Ж");
    // When the system's page is not UTF-8, it is the one expected back.
    QTest::newRow("a code page of its own")
        << Fixtures::cp1251(header) + crLf << QByteArray("windows-1251")
        << QByteArray("windows-1251") << header;
}

void TestPackFile::codePageWhereTheSystemsIsUtf8()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, system);
    QFETCH(QByteArray, codePage);
    QFETCH(QString, firstLine);
    const QString path = writeFile(bytes);
    // The code page is settled from the path alone, before a PackFile is given the file; its
    // answer is what assign() takes next.
    QCOMPARE(PackFile::codePageFor(path, system), codePage);
    PackFile pack;
    pack.assign(path, codePage);
    pack.rewind();
    QCOMPARE(pack.readLine(), firstLine);
}

void TestPackFile::headerTest_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("isHeader");

    const QString header = QStringLiteral("ЗГЛВ=1.01=ПУ-3=2019==");
    QTest::newRow("Windows-1251") << Fixtures::cp1251(header) + "\r\n" << true;
    // The mark is not stripped: it is decoded as characters ahead of the key word, so the line no
    // longer starts with it.
    QTest::newRow("byte-order mark") << "\xEF\xBB\xBF" + Fixtures::cp1251(header) << false;
    // Read in Windows-1251, the two bytes of each Cyrillic letter become two other characters, and
    // the key word is not found.
    QTest::newRow("UTF-8") << header.toUtf8() << false;
    QTest::newRow("leading blank") << " " + Fixtures::cp1251(header) << false;
}

void TestPackFile::headerTest()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, isHeader);
    PackFile pack;
    pack.assign(writeFile(bytes), Platform::ansiCodePage());
    pack.rewind();
    QCOMPARE(pack.readLine().startsWith(PackFormat::Header::Start), isHeader);
}

void TestPackFile::kindsOfLines_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<PackFormat::LineKind>("kind");
    using K = PackFormat::LineKind;

    QTest::newRow("person") << QStringLiteral("<ПУ-3=И=1=3120379A001PB0=Иванов=") << K::Person;
    QTest::newRow("month") << QStringLiteral("НЧСЛ=1=1500,00=") << K::Month;
    QTest::newRow("experience") << QStringLiteral("СТАЖ=01.01.2019=31.12.2019=") << K::Experience;
    QTest::newRow("month in small letters") << QStringLiteral("нчсл=1=1500,00=") << K::Other;
    QTest::newRow("month after a blank") << QStringLiteral(" НЧСЛ=1=1500,00=") << K::Other;
    // The Latin letter looks the same but has another code; key words are compared by code, so
    // look-alikes make the line Other.
    QTest::newRow("month with Latin C") << QStringLiteral("НЧCЛ=1=1500,00=") << K::Other;
    QTest::newRow("month with Latin H") << QStringLiteral("HЧСЛ=1=1500,00=") << K::Other;
    QTest::newRow("experience with Latin C") << QStringLiteral("CТАЖ=01.01.2019=") << K::Other;
    QTest::newRow("person with Latin P") << QStringLiteral("<PУ-3=И=") << K::Other;
    QTest::newRow("key word without =") << QStringLiteral("СТАЖ 01.01.2019") << K::Other;
    QTest::newRow("empty") << QString() << K::Other;
}

void TestPackFile::kindsOfLines()
{
    QFETCH(QString, line);
    QFETCH(PackFormat::LineKind, kind);
    // Through the file, so that the key words go through Windows-1251 as they do in a pack.
    PackFile pack;
    Fixtures::writePack(file(QStringLiteral("pack.txt")),
                        {QStringLiteral("h"), QStringLiteral("p"), line});
    pack.assign(file(QStringLiteral("pack.txt")), Platform::ansiCodePage());
    const QStringList lines = walk(pack);
    // The line under test is the third, even when it is empty: "h" and "p" take the two reads that
    // walk does without an end test.
    QCOMPARE(lines.size(), 3);
    QCOMPARE(PackFormat::kindOf(lines[2]), kind);
}

void TestPackFile::fields_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("k");
    QTest::addColumn<QString>("value");

    // Fields count from 1, the key word being the first, and a field counts only when an = follows
    // it. Here ОБЩ is the fifth but nothing closes it, so it reads as empty until the row below
    // adds the =.
    const QString experience = QStringLiteral("СТАЖ=01.01.2019=31.12.2019==ОБЩ");
    QTest::newRow("key word") << experience << 1 << QStringLiteral("СТАЖ");
    QTest::newRow("field 3") << experience << 3 << QStringLiteral("31.12.2019");
    QTest::newRow("empty field 4") << experience << 4 << QString();
    QTest::newRow("field 5 not followed by =") << experience << 5 << QString();
    QTest::newRow("field 5 followed by =") << experience + "=" << 5 << QStringLiteral("ОБЩ");
    const QString shortExperience = QStringLiteral("СТАЖ=01.01.2019=31.12.2019=");
    QTest::newRow("short line, field 4") << shortExperience << 4 << QString();
    QTest::newRow("short line, field 5") << shortExperience << 5 << QString();

    // Split at each =, this gives <ПУ-3, И, 1, an empty fourth field, Иванов with its blanks,
    // Иван, an empty seventh and 01 as the eighth.
    const QString person = QStringLiteral("<ПУ-3=И=1== Иванов =Иван==01=");
    QTest::newRow("empty personal number") << person << 4 << QString();
    QTest::newRow("blanks stay") << person << 5 << QStringLiteral(" Иванов ");
    QTest::newRow("empty middle name") << person << 7 << QString();
    QTest::newRow("category code") << person << 8 << QStringLiteral("01");
    QTest::newRow("beyond the last =") << person << 9 << QString();
    // The first of the five = in a row closes field 9 (510,00), the other four close the empty
    // fields 10 to 13, and so the 1 is field 14.
    QTest::newRow("minimum wage code")
        << QStringLiteral("НЧСЛ=1=1500,01=0=15,00=420,00=90,00=15,00=510,00=====1=") << 14
        << QStringLiteral("1");
    QTest::newRow("no = at all") << QStringLiteral("abc") << 1 << QString();
}

void TestPackFile::fields()
{
    QFETCH(QString, line);
    QFETCH(int, k);
    QFETCH(QString, value);
    // A missing field and an empty one both read as an empty string, so a caller can't tell them
    // apart by text().
    QCOMPARE(PackFormat::Fields(line).text(k), value);
}

void TestPackFile::payerNumber_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("number");

    // The number runs from the seventh character up to the next =. The key word ПЛАТЧ and its =
    // are the six characters skipped, and they are not compared with anything.
    QTest::newRow("usual") << QStringLiteral("ПЛАТЧ=190000001=ООО=") << QStringLiteral("190000001");
    QTest::newRow("first six characters not examined")
        << QStringLiteral("xxxxxx 19 =") << QStringLiteral(" 19 ");
    QTest::newRow("no = after the sixth character")
        << QStringLiteral("ПЛАТЧ=190000001") << QString();
    QTest::newRow("seventh character is =") << QStringLiteral("ПЛАТЧ==190000001=") << QString();
    QTest::newRow("six characters") << QStringLiteral("ПЛАТ=1") << QString();
    // The seventh character is itself the =, so nothing lies between the start of the number and
    // its end.
    QTest::newRow("exactly seven with =") << QStringLiteral("ПЛАТ=1=") << QString();
    QTest::newRow("empty") << QString() << QString();
}

void TestPackFile::payerNumber()
{
    QFETCH(QString, line);
    QFETCH(QString, number);
    QCOMPARE(PackFormat::payerNumber(line), number);
}

void TestPackFile::monthTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<int>>("month"); // nothing when the text is no whole number

    // The value must have exactly the column's type, so the rows without a number pass
    // std::optional<int>() and not std::nullopt.
    QTest::newRow("digits") << "7" << std::optional(7);
    QTest::newRow("leading zero") << "07" << std::optional(7);
    QTest::newRow("leading blanks") << "  7" << std::optional(7);
    QTest::newRow("plus sign") << "+7" << std::optional(7);
    // readMonth only turns text into a whole number; it does not hold it to 1 to 12, so a caller
    // that needs a real month must check the range.
    QTest::newRow("negative") << "-1" << std::optional(-1);
    QTest::newRow("trailing blank") << "7 " << std::optional<int>();
    QTest::newRow("empty") << "" << std::optional<int>();
    // The letter is a Cyrillic а. Digits before it are not enough: the whole text must be a
    // number.
    QTest::newRow("letter") << "1а" << std::optional<int>();
    QTest::newRow("decimal") << "1.0" << std::optional<int>();
    // The value is above 2147483647, the largest 32-bit int, and gives nothing rather than a
    // wrapped number.
    QTest::newRow("too large") << "99999999999" << std::optional<int>();
}

void TestPackFile::monthTexts()
{
    QFETCH(QString, text);
    QFETCH(std::optional<int>, month);
    QCOMPARE(PackFormat::readMonth(text), month);
}

void TestPackFile::amountTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<double>>("amount"); // nothing when the text is no amount

    QTest::newRow("comma") << "1500,50" << std::optional(1500.5);
    QTest::newRow("point") << "1500.50" << std::optional(1500.5);
    QTest::newRow("whole") << "42" << std::optional(42.0);
    QTest::newRow("negative") << "-12,25" << std::optional(-12.25);
    // Blanks on both sides are allowed here, while readMonth refuses a blank at the end.
    QTest::newRow("blanks around") << " 7,5 " << std::optional(7.5);
    QTest::newRow("no whole part") << ",5" << std::optional(0.5);
    QTest::newRow("no decimal part") << "5," << std::optional(5.0);
    QTest::newRow("many leading zeros") << QString(70, u'0') + "1,25" << std::optional(1.25);
    const std::optional<double> none;
    QTest::newRow("two commas") << "1,234,5" << none;
    QTest::newRow("comma and point") << "1.234,5" << none;
    QTest::newRow("letters") << "12a" << none;
    QTest::newRow("blank inside") << "1 000" << none;
    QTest::newRow("blank inside, with a comma") << "1 500,00" << none;
    QTest::newRow("sign only") << "-" << none;
    // Amounts refuse the plus sign that readMonth accepts.
    QTest::newRow("plus sign") << "+5" << none;
    // This and "inf" are texts that std::strtod would take as numbers, so readAmount can't simply
    // hand its text over to it.
    QTest::newRow("exponent") << "1e5" << none;
    QTest::newRow("infinity") << "inf" << none;
    QTest::newRow("comma only") << "," << none;
    QTest::newRow("empty") << "" << none;
    QTest::newRow("blanks") << "  " << none;
}

void TestPackFile::amountTexts()
{
    QFETCH(QString, text);
    QFETCH(std::optional<double>, amount);
    // The amounts in the table, such as 1500.5 and -12.25, are exact in binary, so comparing them
    // with == is sound.
    QCOMPARE(PackFormat::readAmount(text), amount);
    // The check of a pack file asks the same question its own quicker way.
    QCOMPARE(PackFormat::isAmountOrBlank(text), amount.has_value() || text.trimmed().isEmpty());
}

void TestPackFile::amountsReadAsTheLibraryReadsThem()
{
    // Short amounts take a quicker road than long ones: both must give the correctly rounded
    // number, which std::strtod gives in the C locale for the text with a point.
    quint64 seed = 12345;
    // A generator with a fixed seed gives the same 20000 texts on every run, so a failure can be
    // repeated. The result is 0 to below - 1, taken from the upper bits because the lowest bits of
    // such a generator repeat after few steps.
    const auto next = [&seed](int below) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return int((seed >> 33) % quint64(below));
    };
    for (int n = 0; n < 20000; ++n) {
        QString text = next(4) == 0 ? QStringLiteral("-") : QString();
        const int digits = 1 + next(18);
        // The range is -1 to digits. With three digits, 0 puts the separator before the first
        // digit and 2 before the last, while 3 is not reached by the loop and so means no
        // separator, just as -1 does.
        const int point = next(digits + 2) - 1; // -1: none
        const QChar separator = next(2) == 0 ? u'.' : u',';
        for (int d = 0; d < digits; ++d) {
            if (d == point)
                text += separator;
            text += QChar(u'0' + next(10));
        }
        // strtod gets a copy with the comma turned into a point; readAmount below gets the text as
        // it is.
        const double expected = std::strtod(
            QString(text).replace(u',', u'.').toLatin1().constData(), nullptr);
        const std::optional<double> read = PackFormat::readAmount(text);
        // This leaves the test on failure, so the optional is not dereferenced while empty. The
        // text goes into the message to show which amount failed.
        QVERIFY2(read, qPrintable(text));
        QVERIFY2(PackFormat::isAmountOrBlank(text), qPrintable(text));
        // The very bits: the same double, not one that compares equal to it.
        // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison)
        const bool same = std::memcmp(&*read, &expected, sizeof expected) == 0;
        // Bits also tell -0 from 0, which == would take as equal; the loop can produce the text
        // "-0".
        QVERIFY2(same, qPrintable(text));
    }
}

void TestPackFile::noFileRewindFails102()
{
    PackFile pack;
    QCOMPARE(pack.state(), PackFile::State::NoFile);
    QString message;
    QCOMPARE(errorCode([&] { pack.rewind(); }, &message), 102);
    QCOMPARE(message, QStringLiteral("I/O error 102"));
    QCOMPARE(pack.state(), PackFile::State::NoFile);
}

void TestPackFile::pathOver259CharactersIsRefused()
{
    PackFile pack;
    // The path need not exist: assign() does not open the file, it only leaves the state NotOpen.
    pack.assign(QString(259, u'x'), Platform::ansiCodePage());
    QCOMPARE(pack.state(), PackFile::State::NotOpen);

    bool refused = false;
    try {
        pack.assign(QString(260, u'x'), Platform::ansiCodePage());
    } catch (const Failure&) {
        refused = true;
    }
    QVERIFY(refused);
    // The refused call does not keep the 259-character path set before it; the object is back to
    // having no file.
    QCOMPARE(pack.state(), PackFile::State::NoFile);
    QVERIFY(pack.path().isEmpty());
}

void TestPackFile::openingFailures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("lockedByOther");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");

    QTest::newRow("file not found")
        << QStringLiteral("missing.txt") << false << 2 << QStringLiteral("File not found");
    // A missing folder on the way gives code 3, a missing file in an existing folder code 2.
    QTest::newRow("folder not found")
        << QStringLiteral("nowhere/pack.txt") << false << 3 << QStringLiteral("Invalid filename");
    QTest::newRow("a folder") << QStringLiteral("folder") << false << 5
                              << QStringLiteral("File access denied");
#ifndef _WIN32
    // (Windows keeps its pipes out of the file system.)
    QTest::newRow("a pipe") << QStringLiteral("pipe") << false << 5
                            << QStringLiteral("File access denied");
#endif
    QTest::newRow("locked by another program")
        << QStringLiteral("pack.txt") << true << 32 << QStringLiteral("I/O error 32");
}

void TestPackFile::openingFailures()
{
    QFETCH(QString, name);
    QFETCH(bool, lockedByOther);
    QFETCH(int, code);
    QFETCH(QString, message);

    // The table has several rows, so the folder, and on other systems the pipe, may exist from an
    // earlier row; mkpath accepts that and the result of mkfifo is not looked at. Opening a pipe
    // for reading normally waits for a writer, so PackFile has to refuse it without such a wait.
    QDir(m_dir.path()).mkpath(QStringLiteral("folder"));
#ifndef _WIN32
    ::mkfifo(QFile::encodeName(file(QStringLiteral("pipe"))).constData(), 0600);
#endif
    writeFile("h\np\n");
    // Another program that keeps the file open for writing.
    OtherProgram other(file(QStringLiteral("pack.txt")));
    // The other program must have the file before pack.open() runs, or there would be nothing to
    // refuse.
    if (lockedByOther)
        QVERIFY(other.openForWriting());

    PackFile pack;
    pack.assign(file(name), Platform::ansiCodePage());
    QString actual;
    QCOMPARE(errorCode([&] { pack.open(); }, &actual), code);
    QCOMPARE(actual, message);
    // A failed open keeps the path, so the same object can try again without another assign().
    QCOMPARE(pack.state(), PackFile::State::NotOpen);
    QCOMPARE(pack.path(), file(name));
}

void TestPackFile::sharedForReadingOnlyWhileOpen()
{
    const QString path = writeFile("h\np\n");
    OtherProgram other(path);

    PackFile pack;
    pack.assign(path, Platform::ansiCodePage());
    pack.open();
    QVERIFY(!other.openForWriting()); // no writer
    QVERIFY(other.openForReading());  // readers welcome
    // The reader lets go first, so that the last check depends only on whether PackFile has
    // released the file.
    other.letGo();

    // close() ends the hold on the file and leaves the state at NotOpen, not NoFile.
    pack.close();
    QCOMPARE(pack.state(), PackFile::State::NotOpen);
    QVERIFY(other.openForWriting()); // free again
}

void TestPackFile::rewindStartsOverWithCurrentContent()
{
    const QString path = writeFile("first\nsecond\nthird\n");
    PackFile pack;
    pack.assign(path, Platform::ansiCodePage());
    pack.rewind();
    QCOMPARE(pack.readLine(), QStringLiteral("first"));
    QCOMPARE(pack.readLine(), QStringLiteral("second"));
    // The position counts the bytes of the lines handed out, breaks included, not those read ahead
    // into the block: "first" takes 6 and "second" 7, which makes 13 of the file's 19.
    QCOMPARE(pack.position(), 13);
    QCOMPARE(pack.size(), 19);

    pack.rewind();
    QCOMPARE(pack.readLine(), QStringLiteral("first"));

#ifdef _WIN32
    // Windows keeps writers out while the file is open here: it changes once it is let go.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, Fixtures::writeBytes(path, "new\n"));
    pack.close();
#endif
    Fixtures::writeBytes(path, "new\n");
    // The rewind must read the file anew; going back to the start of the block in memory would
    // give "first" again.
    pack.rewind();
    QCOMPARE(pack.readLine(), QStringLiteral("new"));
    // The line feed that ends the last line does not start another, empty one.
    QVERIFY(pack.atEnd());
}

void TestPackFile::failedRewindKeepsPathAndRetries()
{
    const QString path = writeFile("h\np\n");
    PackFile pack;
    pack.assign(path, Platform::ansiCodePage());
    pack.open();
#ifdef _WIN32
    // Windows keeps the file from being deleted while it is open here.
    QVERIFY(!QFile::remove(path));
    pack.close();
#endif
    // Outside Windows a deleted file can still be read through an open handle. The rewind below
    // must therefore open the path again to notice that it is gone; moving back in the old handle
    // would succeed.
    QVERIFY(QFile::remove(path));

    QCOMPARE(errorCode([&] { pack.rewind(); }), 2);
    QCOMPARE(pack.state(), PackFile::State::NotOpen);
    QCOMPARE(pack.path(), path);

    writeFile("again\n");
    // No new assign() is needed: the path kept through the failure is enough once the file exists
    // again.
    pack.rewind();
    QCOMPARE(pack.readLine(), QStringLiteral("again"));
}

void TestPackFile::readingPastTheEndGivesEmptyLines()
{
    PackFile pack;
    pack.assign(writeFile("only"), Platform::ansiCodePage());
    pack.rewind();
    QCOMPARE(pack.readLine(), QStringLiteral("only"));
    QVERIFY(pack.atEnd());
    // Reading past the end raises no error and can be repeated, so a loop without an end test
    // would not stop by itself.
    QCOMPARE(pack.readLine(), QString());
    QCOMPARE(pack.readLine(), QString());
    QVERIFY(pack.atEnd());
}

// The main function made here runs the tests with a QCoreApplication, so no display is needed. The
// include after it brings in the moc output, which a Q_OBJECT class defined in a .cpp file needs
// in order to link.
QTEST_GUILESS_MAIN(TestPackFile)
#include "test_packfile.moc"
