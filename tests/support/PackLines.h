#pragma once

#include <QString>
#include <QStringList>

// The lines of pack files for the demo database (Fixtures::writePack writes them in
// Windows-1251): the header and payer line of organisation 1, person records, month lines and
// experience lines.
namespace PackLines {

inline const QString Header = QStringLiteral("ЗГЛВ=1.01=ПУ-3=2019==");

inline QStringList pack(const QStringList& body, const QString& payer = QStringLiteral("190000001"))
{
    return QStringList{Header, QStringLiteral("ПЛАТЛ=") + payer + QStringLiteral("=ООО=")} + body;
}

inline QString person(const QString& number, const QString& last, const QString& first,
                      const QString& middle, const QString& category = QStringLiteral("01"),
                      const QString& mark = QStringLiteral("И"))
{
    return QStringLiteral("<ПУ-3=%1=1=%2=%3=%4=%5=%6=")
        .arg(mark, number, last, first, middle, category);
}

// A person of the draft pack, found by number.
inline const QString Ivanov = person(QStringLiteral("3120379A001PB0"), QStringLiteral("Иванов"),
                                     QStringLiteral("Иван"), QStringLiteral("Иванович"));
// The start of a failure on line n of the pack file, in a record of Ivanov.
inline QString inIvanov(int line)
{
    return QStringLiteral("Строка %1 файла пачки (сотрудник 3120379A001PB0 Иванов Иван Иванович): ")
        .arg(line);
}

// A month line: the payment sum, the worker's accrued contribution and the min wage code vary,
// the other amounts are fixed.
inline QString month(const QString& number, const QString& payment = QStringLiteral("1000,00"),
                     const QString& wage = QStringLiteral("1"),
                     const QString& worker = QStringLiteral("10,00"))
{
    return QStringLiteral("НЧСЛ=%1=%2=0=%3=280,00=60,00=10,00=340,00=====%4=")
        .arg(number, payment, worker, wage);
}
inline QString month(int number, const QString& payment = QStringLiteral("1000,00"))
{
    return month(QString::number(number), payment);
}

inline QString experience(const QString& start, const QString& end,
                          const QString& activity = QStringLiteral("ОБЩ"))
{
    return QStringLiteral("СТАЖ=%1=%2==%3=").arg(start, end, activity);
}

} // namespace PackLines
