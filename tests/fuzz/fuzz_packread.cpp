// Fuzzes the pack reader: bytes to lines (PackFile), the kinds of lines, their fields, the
// payer number, the person fields, and the month and amount texts of a month line, as the
// merge reads them. The lines are checked against a plain reading of the same bytes, and the
// fields against the line they came from.

#include "core/Platform.h"
#include "core/Text.h"
#include "pack/PackFile.h"
#include "pack/PackFormat.h"
#include "pack/PersonFields.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

[[noreturn]] void fail(const char* what, const QString& detail = QString())
{
    std::fprintf(stderr, "fuzz_packread: %s %s\n", what, qUtf8Printable(detail));
    std::abort();
}

// The byte rules said plainly: LF or 0x1A ends a line, a CR never stays in one; the file ends
// where no byte is left or the next line begins with 0x1A.
class PlainReading
{
public:
    explicit PlainReading(const QByteArray& bytes)
        : m_bytes(bytes)
    { }
    bool atEnd() const { return m_pos >= m_bytes.size() || m_bytes[m_pos] == '\x1A'; }
    QString readLine()
    {
        QByteArray line;
        while (m_pos < m_bytes.size()) {
            const char c = m_bytes[m_pos++];
            if (c == '\n' || c == '\x1A')
                break;
            if (c != '\r')
                line += c;
        }
        QStringDecoder decoder(Platform::ansiCodePage().constData(),
                               QStringConverter::Flag::Stateless);
        return decoder.decode(line);
    }

private:
    const QByteArray& m_bytes;
    qsizetype m_pos = 0;
};

void checkFields(const QString& line)
{
    const PackFormat::Fields fields(line);
    // The fields and their signs give the line back, up to the text behind the last sign.
    const int signs = int(line.count(u'='));
    QString rebuilt;
    for (int k = 1; k <= signs; ++k)
        rebuilt += fields.text(k) + u'=';
    if (!line.startsWith(rebuilt) || line.mid(rebuilt.size()).contains(u'='))
        fail("fields do not give the line back:", line);
    if (!fields.view(signs + 1).isEmpty() || !fields.view(0).isEmpty())
        fail("a field that no sign ends is not empty:", line);
}

void checkAmount(const QString& text)
{
    const std::optional<double> amount = PackFormat::readAmount(text);
    if (!amount)
        return;
    if (!std::isfinite(*amount))
        fail("an amount taken is not finite:", text);
    // Whatever is taken is the number that the text spells, its first comma read as a point.
    QByteArray spelled = Text::trimmed(text).toLatin1();
    const qsizetype comma = spelled.indexOf(',');
    if (comma >= 0)
        spelled[comma] = '.';
    if (std::strtod(spelled.constData(), nullptr) != *amount)
        fail("an amount read differently:", text);
}

void checkMonthLine(const QString& line)
{
    const PackFormat::Fields fields(line);
    using namespace PackFormat::Month;
    if (const std::optional<int> month = PackFormat::readMonth(fields.view(MonthField))) {
        // Whatever is taken is the number that the text spells.
        bool ok = false;
        const qlonglong spelled = fields.text(MonthField).trimmed().toLongLong(&ok);
        if (!ok || spelled != *month)
            fail("a month read differently:", fields.text(MonthField));
    }
    for (int k = FirstAmountField; k <= LastAmountField; ++k)
        checkAmount(fields.text(k));
}

QString dataFile()
{
    static QTemporaryDir dir(QFileInfo::exists(QStringLiteral("/dev/shm"))
                                 ? QStringLiteral("/dev/shm/fuzz_packread-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/fuzz_packread-XXXXXX"));
    return dir.filePath(QStringLiteral("pack.txt"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString path = dataFile();
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || file.write(bytes) != bytes.size())
            fail("cannot write", path);
    }

    // One reader for every input, as one PackFile serves every merge: its read buffer is made
    // once.
    static PackFile pack;
    pack.assign(path, Platform::ansiCodePage());
    pack.rewind();
    PlainReading plain(bytes);

    // As the merge reads: the header and payer lines without an end test, then the rest.
    const QString header = pack.readLine();
    const QString payerLine = pack.readLine();
    if (header != plain.readLine() || payerLine != plain.readLine())
        fail("the first two lines differ from the plain reading");
    const QString payer = PackFormat::payerNumber(payerLine);
    if (payer.contains(u'=') || (!payer.isEmpty() && !payerLine.mid(6).startsWith(payer)))
        fail("payer number not taken from the seventh character:", payerLine);

    for (;;) {
        const bool atEnd = pack.atEnd();
        if (atEnd != plain.atEnd())
            fail("the end test differs from the plain reading");
        if (atEnd)
            break;
        const QString line = pack.readLine();
        if (line != plain.readLine())
            fail("a line differs from the plain reading:", line);
        if (line.contains(u'\r') || line.contains(u'\n'))
            fail("a line break stayed in the line:", line);
        checkFields(line);
        switch (PackFormat::kindOf(line)) {
        case PackFormat::LineKind::Person: {
            const PersonFields person = PersonFields::fromRecord(PackFormat::Fields(line));
            person.joined();
            person.named();
            break;
        }
        case PackFormat::LineKind::Month:
            checkMonthLine(line);
            break;
        case PackFormat::LineKind::Experience:
        case PackFormat::LineKind::Other:
            break;
        }
    }
    if (pack.position() > pack.size())
        fail("read past the size of the file");
    return 0;
}
