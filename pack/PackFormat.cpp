/*
 * Sorts the lines of a pack file by kind, splits them at "=" and turns single fields into months,
 * amounts, codes and periods. A line goes through kindOf first; Fields then notes where its signs
 * stand, and the readers below ask it for views by field number. Nothing here keeps state between
 * lines, and bad input comes back as an empty view, nullopt or a problem text for the caller to
 * handle.
 */
#include "pack/PackFormat.h"

#include "core/Text.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace PackFormat {

LineKind kindOf(QStringView line)
{
    // The three keys begin with different characters, so no line matches two of them and the order
    // of the tests does not change the result.
    if (line.startsWith(Record::Key))
        return LineKind::Person;
    if (line.startsWith(Month::Key))
        return LineKind::Month;
    if (line.startsWith(Experience::Key))
        return LineKind::Experience;
    return LineKind::Other;
}

Fields::Fields(QStringView line)
    : m_line(line)
{
    // A plain loop: lines are short and fields are many, so a call into the library per sign
    // costs more than the scan.
    const char16_t* text = line.utf16();
    for (qsizetype i = 0, n = line.size(); i < n; ++i) {
        if (text[i] == u'=')
            m_signs.append(i);
    }
}

QStringView Fields::view(int k) const
{
    // Field k ends at sign k and starts after sign k-1.
    if (k < 1 || k > m_signs.size())
        return QStringView();
    // In "A=B=C" the signs stand at 1 and 3: field 2 begins at 2 and is one character long, "B".
    // "C" has no sign after it, so view(3) is empty and only rest() gives it.
    const qsizetype begin = k == 1 ? 0 : m_signs[k - 2] + 1;
    return m_line.mid(begin, m_signs[k - 1] - begin);
}

QStringView Fields::rest() const
{
    return m_signs.isEmpty() ? m_line : m_line.mid(m_signs.last() + 1);
}

QString payerNumber(QStringView line)
{
    using Payer::NumberStart;
    if (line.size() < NumberStart + 1)
        return QString();
    // The search starts at position 6, past the "=" of the key at position 5. With a nine-digit
    // number the next sign is at 15, and 15 - 6 gives its length. The key itself is not compared
    // here.
    const qsizetype end = line.indexOf(u'=', NumberStart);
    if (end < 0)
        return QString();
    return line.mid(NumberStart, end - NumberStart).toString();
}

bool isOutgoing(const Fields& record)
{
    return record.view(Record::MarkField) == Record::OutgoingMark;
}

std::optional<int> readMonth(QStringView field)
{
    qsizetype i = 0;
    while (i < field.size() && field[i] == u' ')
        ++i;
    bool negative = false;
    if (i < field.size() && (field[i] == u'-' || field[i] == u'+')) {
        negative = field[i] == u'-';
        ++i;
    }
    const qsizetype digitsStart = i;
    qint64 value = 0;
    for (; i < field.size(); ++i) {
        const char16_t c = field[i].unicode();
        if (c < u'0' || c > u'9')
            break;
        value = value * 10 + (c - u'0');
        // One past the largest int is let through for now, as it is the size of the smallest
        // negative one. Leaving the loop here skips ++i, so i stays short of the end and the text
        // is refused below; it also keeps a long row of digits from overflowing the qint64.
        if (value > qint64(std::numeric_limits<int>::max()) + 1)
            break;
    }
    // A blank after the digits, as in "12 ", stops the loop early and makes the field unreadable;
    // a sign alone fails for want of digits.
    const bool whole = i == field.size() && i > digitsStart;
    if (whole
        && (negative ? value <= qint64(std::numeric_limits<int>::max()) + 1
                     : value <= std::numeric_limits<int>::max()))
        return int(negative ? -value : value);
    return std::nullopt;
}

std::optional<double> readAmount(QStringView field)
{
    // One pass checks the form. The usual amount, up to 15 digits, is then a whole number of
    // units divided by a power of ten that doubles hold exactly: one division, rounded as the
    // standard library rounds. Longer ones go to the library itself.
    const QStringView number = Text::trimmed(field);
    const qsizetype size = number.size();
    const bool negative = size > 0 && number[0] == u'-';
    qint64 units = 0;
    int digits = 0;
    int decimals = -1;
    bool commaSeen = false;
    for (qsizetype i = negative ? 1 : 0; i < size; ++i) {
        char16_t c = number[i].unicode();
        // Only the first comma counts as a point, and then like any other point: "1.5,0" is
        // refused for its second divider.
        if (c == u',' && !commaSeen) {
            commaSeen = true;
            c = u'.';
        }
        if (c >= u'0' && c <= u'9') {
            // Digits past the fifteenth are counted but not added, so units cannot overflow; the
            // count then sends the text to the library. Leading zeros count too.
            if (++digits <= 15)
                units = units * 10 + (c - u'0');
            if (decimals >= 0)
                ++decimals;
        } else if (c == u'.' && decimals < 0) {
            decimals = 0;
        } else {
            return std::nullopt;
        }
    }
    if (digits == 0)
        return std::nullopt;
    if (digits <= 15) {
        static constexpr double Powers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
        // "1500,50" gives units 150050 and decimals 2, so 150050 / 100 = 1500.5. Without a divider
        // decimals is still -1, which max turns into a division by 1; it cannot exceed the digit
        // count, so the index stays within the table.
        const double value = double(units) / Powers[std::max(decimals, 0)];
        return negative ? -value : value;
    }
    // By now the text holds only digits, one leading minus and one divider, so Latin-1 loses
    // nothing. from_chars knows only the point, whatever the locale, hence the swap.
    QByteArray ascii = number.toLatin1();
    const qsizetype comma = ascii.indexOf(',');
    if (comma >= 0)
        ascii[comma] = '.';
    double value = 0;
    const auto [end, error] = std::from_chars(ascii.constData(), ascii.constData() + ascii.size(),
                                              value);
    if (error != std::errc() || end != ascii.constData() + ascii.size())
        return std::nullopt;
    return value;
}

MonthNumber monthOf(const Fields& monthLine)
{
    const QStringView text = monthLine.view(Month::MonthField);
    const std::optional<int> month = readMonth(text);
    if (!month)
        return {0, QStringLiteral("номер месяца \"%1\" не является целым числом").arg(text)};
    if (*month < 1 || *month > 12)
        return {0, QStringLiteral("номер месяца \"%1\" вне диапазона 1-12").arg(text)};
    return {*month, {}};
}

QString minWageCode(const Fields& monthLine)
{
    QString code = monthLine.text(Month::MinWageField);
    // "1" becomes "01", while "12" and an empty field stay as they are.
    if (Text::trimmed(code).size() == 1)
        code.prepend(u'0');
    return code;
}

Period periodOf(const Fields& experienceLine)
{
    // The three views point into the line itself, so the line must outlive the Period.
    return {experienceLine.view(Experience::StartField), experienceLine.view(Experience::EndField),
            experienceLine.view(Experience::ActivityCodeField)};
}

bool hasDates(const Period& period)
{
    // Only the length is tested: "01.01.2019" has its ten characters, and whether they form a date
    // is not looked at.
    return Text::trimmed(period.start).size() == Experience::DateLength
        && Text::trimmed(period.end).size() == Experience::DateLength;
}

QString notAnAmount(QStringView field)
{
    return QStringLiteral("сумма \"%1\" не является числом").arg(field);
}

bool isAmountOrBlank(QStringView field)
{
    const char16_t* text = field.utf16();
    const qsizetype size = field.size();
    int digits = 0;
    bool comma = false;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = text[i];
        if (c >= u'0' && c <= u'9') {
            ++digits;
        } else if (c == u',' && !comma) {
            comma = true;
        } else {
            // A sign, a point, blanks, or no amount at all: the full rule says.
            return readAmount(field) || Text::trimmed(field).isEmpty();
        }
    }
    if (size == 0)
        return true;
    // "1500,01" ends here with six digits and one comma, and needs no number made. A lone comma or
    // more than 15 digits goes to readAmount, so both functions give the same answer.
    return (digits > 0 && digits <= 15) || readAmount(field);
}

} // namespace PackFormat
