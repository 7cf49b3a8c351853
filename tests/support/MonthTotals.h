#pragma once

#include "core/Wording.h"
#include "db/Schema.h"
#include "pack/MonthAmounts.h"

#include <QList>
#include <QStringList>

// The month totals of draft pack 1 of the demo database as plain SQL sums the rows of its
// persons, and a reconciliation's month amounts beside them: a line a month, the month and each
// amount as the reconciliation's file writes it.
namespace MonthTotals {

inline QString sql()
{
    QStringList sums;
    for (const QLatin1String column : Schema::Payment::Amounts)
        sums << QStringLiteral("total(%1)").arg(column);
    return "select month, " + sums.join(", ")
        + " from third_pu_payments where third_pu_id in"
          " (select id from third_pu where package_id = 1) group by month order by month";
}

// The rows of sql(), each its columns joined by "|".
inline QList<QStringList> of(const QStringList& rows)
{
    QList<QStringList> result;
    for (const QString& row : rows) {
        QStringList cells = row.split(u'|');
        for (qsizetype c = 1; c < cells.size(); ++c)
            cells[c] = Wording::amountText(cells[c].toDouble());
        result << cells;
    }
    return result;
}

inline QList<QStringList> shown(const MonthAmounts& amounts)
{
    QList<QStringList> result;
    for (int m = 0; m < 12; ++m) {
        QStringList cells{QString::number(m + 1)};
        for (const double amount : amounts[size_t(m)])
            cells << Wording::amountText(amount);
        result << cells;
    }
    return result;
}

} // namespace MonthTotals
