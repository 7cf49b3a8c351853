#pragma once

#include "merge/Reconciliation.h"

#include <QAbstractTableModel>

// The two tables of a reconciliation, as models that the window's grids show and the file for a
// spreadsheet writes: their columns and titles are spelled here alone. They refer to the
// reconciliation they are made over, which must outlive them.

// The month totals: a row for each month and amount, then the year's; the draft pack's total
// before the merge, after it, the difference, and the pack file's total.
class MonthTotalsTable : public QAbstractTableModel
{
public:
    enum Column { Month, Indicator, Before, After, Difference, InPack, ColumnCount };
    enum Role {
        SortRole = Qt::UserRole + 1, // the number behind a text, for sorting
        MarkedRole,                  // true where the eye should be drawn: a difference
    };

    explicit MonthTotalsTable(const Reconciliation& reconciliation, QObject* parent = nullptr);

    static QString title(Column column);
    // Month 0 to 11, or 12 for the year, and amount a, of row.
    static int monthOf(int row) { return row / Reconciliation::AmountCount; }
    static int amountOf(int row) { return row % Reconciliation::AmountCount; }
    QString text(int row, Column column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    const Reconciliation& m_reconciliation;
};

// The persons: a row for each record of the pack file, in its order, then one for each person of
// the draft pack that no record named.
class PersonsTable : public QAbstractTableModel
{
public:
    enum Column {
        InsuranceNumber,
        Name,
        Category,
        Found,
        MonthsWritten,
        MonthsKept,
        Periods,
        PaymentChanges, // the payment sum before and after in each month that changed
        ColumnCount
    };
    enum Role {
        SortRole = Qt::UserRole + 1, // the number behind a text, for sorting
        MarkedRole,                  // true where the eye should be drawn: a person not in the file
        FoundRole,                   // how the row's person was found, or NotInPack
    };
    // What FoundRole gives for a person of the draft pack that no record named.
    static constexpr int NotInPack = -1;

    explicit PersonsTable(const Reconciliation& reconciliation, QObject* parent = nullptr);

    // The titles; the periods' says whether they were added or replaced.
    static QString title(Column column, const Reconciliation& reconciliation);
    QString text(int row, Column column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    const Reconciliation& m_reconciliation;
};
