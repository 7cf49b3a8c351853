#include "core/Wording.h"

#include "core/Text.h"

#include <QByteArray>
#include <QStringList>

#include <cmath>

namespace {

void appendAmount(QByteArray& bytes, double amount)
{
    char digits[Wording::AmountDigitsRoom];
    if (const qsizetype n = Wording::amountDigits(amount, digits); n > 0)
        bytes.append(digits, n);
    else
        bytes += QByteArray::number(amount, 'f', 2).replace('.', ',');
}

} // namespace

namespace Wording {

QString amountText(double amount)
{
    QByteArray bytes;
    appendAmount(bytes, amount);
    return QString::fromLatin1(bytes);
}

QString amountShown(double amount)
{
    QString text = amountText(amount);
    const qsizetype comma = text.indexOf(u',');
    const qsizetype first = text.startsWith(u'-') ? 1 : 0;
    for (qsizetype at = comma - 3; at > first; at -= 3)
        text.insert(at, QChar(0x202F));
    return text;
}

qsizetype amountDigits(double amount, char* digits)
{
    // Totals of amounts with two decimals, kept as binary fractions: rounded to the cent, and
    // never "-0,00".
    const double cents = std::round(amount * 100.0);
    if (!(std::fabs(cents) < 1e17))
        return 0;
    // Counted first, then written from the last: hundreds of thousands of them go into a report.
    qulonglong whole = qulonglong(std::fabs(cents));
    qsizetype n = cents < 0 ? 5 : 4; // the sign, a digit before the comma, the comma, two after
    for (qulonglong rest = whole / 1000; rest > 0; rest /= 10)
        ++n;
    char* at = digits + n;
    *--at = char('0' + whole % 10);
    whole /= 10;
    *--at = char('0' + whole % 10);
    whole /= 10;
    *--at = ',';
    do {
        *--at = char('0' + whole % 10);
        whole /= 10;
    } while (whole > 0);
    if (cents < 0)
        *--at = '-';
    return n;
}

QString personsCounted(qint64 n)
{
    return Text::counted(n, QStringLiteral("сотрудник"), QStringLiteral("сотрудника"),
                         QStringLiteral("сотрудников"));
}

QString monthsText(const QList<int>& months)
{
    QStringList parts;
    for (qsizetype i = 0; i < months.size();) {
        qsizetype j = i;
        while (j + 1 < months.size() && months[j + 1] == months[j] + 1)
            ++j;
        parts << (j > i ? QStringLiteral("%1-%2").arg(months[i]).arg(months[j])
                        : QString::number(months[i]));
        i = j + 1;
    }
    return parts.join(QStringLiteral(", "));
}

QString personName(const QString& last, const QString& first, const QString& middle)
{
    // Straight into one text: a report and a check of tens of thousands of persons name each.
    QString name;
    for (const QString* part : {&last, &first, &middle}) {
        const QStringView text = Text::trimmed(*part);
        if (text.isEmpty())
            continue;
        if (!name.isEmpty())
            name += u' ';
        name += text;
    }
    return name;
}

} // namespace Wording
