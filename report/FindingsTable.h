#pragma once

#include "check/PackCheck.h"

#include <QAbstractTableModel>

// The findings of a check as a table, the model that the check's window shows and the files
// write: its columns, their titles and texts are spelled here alone. It refers to the check it is
// made over, which must outlive it.
class FindingsTable : public QAbstractTableModel
{
public:
    enum Column { SeverityColumn, Line, InsuranceNumber, Name, Text, ColumnCount };
    enum Role {
        SeverityRole = Qt::UserRole, // the finding's Severity, as an int
        SortRole,
    };

    explicit FindingsTable(const PackCheck& check, QObject* parent = nullptr);

    static QString title(Column column);
    static QString text(const PackFinding& finding, Column column);

    // The check was given other findings.
    void refresh()
    {
        beginResetModel();
        endResetModel();
    }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    // The texts, the tips of the long ones, the alignment, the severity for a filter and what the
    // columns sort by.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

protected:
    const PackCheck& m_check;
};
