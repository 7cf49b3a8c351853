#pragma once

#include "report/Reconciliation.h"

#include <QAbstractTableModel>

// The tables of a reconciliation, as models that the window's grids show and the files for a
// spreadsheet write: their columns and titles are spelled here alone. They refer to the
// reconciliation they are made over, which must outlive them.

// What the tables share: a fixed number of columns, each with its title, and a reset when what
// they show was given other content.
class ReconciliationTable : public QAbstractTableModel
{
public:
    void refresh()
    {
        beginResetModel();
        endResetModel();
    }

    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : m_columns;
    }
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

protected:
    ReconciliationTable(int columns, QObject* parent)
        : QAbstractTableModel(parent)
        , m_columns(columns)
    { }
    virtual QString columnTitle(int column) const = 0;

private:
    int m_columns;
};

// The month totals: a row for each indicator (the seven amounts of a month line) and month, the
// year's after the months; the draft pack's total before the merge, after it, the difference, the
// pack file's total, and what the draft holds after the merge less what the file holds.
class MonthTotalsTable : public ReconciliationTable
{
public:
    enum Column { Month, Indicator, Before, After, Difference, InPack, AfterLessPack, ColumnCount };
    enum Role {
        SortRole = Qt::UserRole + 1, // the number behind a text, for sorting
        MarkedRole,                  // true where the eye should be drawn: a difference
        IndicatorRole,               // the indicator of the row, 0 to 6
    };
    // Rows a block an indicator: 12 months and the year.
    static constexpr int MonthRows = 13;

    explicit MonthTotalsTable(const Reconciliation& reconciliation, QObject* parent = nullptr);

    static QString title(Column column);
    static bool isAmount(Column column) { return column >= Before; }
    // Month 0 to 11, or 12 for the year, and indicator a, of row.
    static int monthOf(int row) { return row % MonthRows; }
    static int indicatorOf(int row) { return row / MonthRows; }
    // The amount of an amount column, and the text of any column as the window shows it.
    double amount(int row, Column column) const;
    QString text(int row, Column column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    QString columnTitle(int column) const override;
    const Reconciliation& m_reconciliation;
};

// The persons: a row for each record of the pack file, in its order, then one for each person of
// the draft pack that no record named.
class PersonsTable : public ReconciliationTable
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
        ColumnCount
    };
    enum Role {
        SortRole = Qt::UserRole + 1, // the number behind a text, for sorting
        MarkedRole,                  // true where the eye should be drawn: a person not in the file
        FoundRole,                   // how the row's person was found, or NotInPack
        RecordRole,                  // the record's place in Reconciliation::persons, or -1
    };
    // What FoundRole gives for a person of the draft pack that no record named.
    static constexpr int NotInPack = -1;

    explicit PersonsTable(const Reconciliation& reconciliation, QObject* parent = nullptr);

    // The titles; the periods' says whether they were added or replaced.
    static QString title(Column column, const Reconciliation& reconciliation);
    // How a record's person was found, in words; and what a person of the draft pack that no
    // record named is shown as there.
    static QString foundText(HowFound found);
    static QString untouchedText();
    // Columns whose texts a spreadsheet would take for numbers or dates ("01", "1-3").
    static bool isText(Column column)
    {
        return column == Category || column == MonthsWritten || column == MonthsKept;
    }
    QString text(int row, Column column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    QString columnTitle(int column) const override;
    const Reconciliation& m_reconciliation;
};

// One record's months, 1 to 12: whether each was written or kept, and each indicator's amount
// before and after where the record changed it.
class PersonMonthsTable : public ReconciliationTable
{
public:
    enum Column { Month, State, FirstAmount, ColumnCount = FirstAmount + AmountCount };
    enum Role {
        MarkedRole = Qt::UserRole + 2, // an amount the record changed
        KeptRole,                      // a month kept as it was
    };

    explicit PersonMonthsTable(QObject* parent = nullptr);
    // The record shown; none when null. It must outlive its showing.
    void setPerson(const Reconciliation::Person* person);
    const Reconciliation::Person* person() const { return m_person; }

    static QString title(Column column);
    QString text(int month, Column column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    QString columnTitle(int column) const override;
    const Reconciliation::MonthChange* changeOf(int month) const;

    const Reconciliation::Person* m_person = nullptr;
};

// The months that the records changed, as the files list them: a row for each month of a record
// whose amounts the merge changed, in the records' order: the record's number and name, the
// month, and each amount before and after. No grid shows it: the files write it row by row.
class ChangesTable
{
public:
    enum Column {
        InsuranceNumber,
        Name,
        Month,
        FirstAmount,
        ColumnCount = FirstAmount + 2 * AmountCount
    };

    // The column of amount a before the merge or after it.
    static int amountColumn(int a, bool after) { return FirstAmount + 2 * a + (after ? 1 : 0); }
    static QString title(int column, const Reconciliation& reconciliation);
    static QString text(const Reconciliation::Person& person, Column column);
    // The amount of an amount column in a month that the record changed.
    static double amount(const Reconciliation::MonthChange& change, int column);
};

// The draft pack's persons that no record of the pack file named, as the files list them.
class UntouchedTable
{
public:
    enum Column { InsuranceNumber, Name, ColumnCount };

    static QString title(Column column, const Reconciliation& reconciliation);
    static QString text(const Reconciliation::Untouched& person, Column column);
};
