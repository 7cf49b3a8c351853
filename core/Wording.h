#pragma once

#include <QList>
#include <QString>

// The tool's Russian wording of amounts, counts, months and names, as the reports, the window and
// the check write them.
namespace Wording {

// An amount as the file for a spreadsheet writes it: two decimals and a decimal comma.
QString amountText(double amount);
// An amount as the window shows it, as Russians read it: its digits in groups of three, parted by
// a narrow no-break space, two decimals and a decimal comma ("3 002 990,50").
QString amountShown(double amount);
// What amountText writes, into digits (room for AmountDigitsRoom bytes), and its length; 0 for an
// amount too large for it (beyond a hundred thousand billion), which only QByteArray::number can
// write.
inline constexpr int AmountDigitsRoom = 24;
qsizetype amountDigits(double amount, char* digits);
// A count of persons in words: "1 сотрудник", "2 сотрудника", "5 сотрудников".
QString personsCounted(qint64 n);
// Months as an accountant writes them: "1-3, 5, 7-12".
QString monthsText(const QList<int>& months);
// Last, first and middle name as one text: each trimmed, the empty ones left out.
QString personName(const QString& last, const QString& first, const QString& middle);

} // namespace Wording
