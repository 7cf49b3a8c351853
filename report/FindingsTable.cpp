/*
 * Shows the findings of a pack check as a Qt table, one row for each finding. A view asks for the
 * counts, the headers and then each cell by role; data() picks the finding by its row and leaves
 * the wording to text(). Cells are made anew at each call and nothing is cached. Besides the
 * display text, two roles of its own hand out plain values for sorting and for telling severities
 * apart.
 */
#include "report/FindingsTable.h"

FindingsTable::FindingsTable(const PackCheck& check, QObject* parent)
    : QAbstractTableModel(parent)
    , m_check(check)
{ }

QString FindingsTable::title(Column column)
{
    switch (column) {
    case SeverityColumn:
        return QStringLiteral("Важность");
    case Line:
        return QStringLiteral("Строка");
    case InsuranceNumber:
        return QStringLiteral("Личный номер");
    case Name:
        return QStringLiteral("ФИО");
    case Text:
        return QStringLiteral("Что найдено");
    case ColumnCount:
        // ColumnCount is a count and not a column, so it gets no title. With no default here, a
        // compiler can warn of an enumerator that has no case.
        break;
    }
    return {};
}

QString FindingsTable::text(const PackFinding& finding, Column column)
{
    switch (column) {
    case SeverityColumn:
        return PackFinding::severityText(finding.severity);
    case Line:
        // A finding without a positive line number shows a blank cell, not "0".
        return finding.line > 0 ? QString::number(finding.line) : QString();
    case InsuranceNumber:
        return finding.insuranceNumber;
    case Name:
        return finding.name;
    case Text:
        return finding.text;
    case ColumnCount:
        break;
    }
    return {};
}

int FindingsTable::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and cells of a flat table have no children, so the count must be 0
    // there.
    return parent.isValid() ? 0 : int(m_check.findings.size());
}

int FindingsTable::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(ColumnCount);
}

QVariant FindingsTable::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0
        && section < ColumnCount)
        return title(Column(section));
    // Row headers and other roles go to the base class, which numbers the rows from 1.
    return QAbstractTableModel::headerData(section, orientation, role);
}

QVariant FindingsTable::data(const QModelIndex& index, int role) const
{
    // The row is checked before it indexes the findings, so an index past their end gives an empty
    // value.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const PackFinding& finding = m_check.findings[index.row()];
    const auto column = Column(index.column());
    switch (role) {
    case Qt::DisplayRole:
        return text(finding, column);
    case Qt::ToolTipRole:
        // A long sentence or name is cut at the column's edge: its tip holds it whole.
        if (column == Text || column == Name)
            return text(finding, column);
        return {};
    case Qt::TextAlignmentRole:
        return column == Line ? int(Qt::AlignRight | Qt::AlignVCenter)
                              : int(Qt::AlignLeft | Qt::AlignVCenter);
    case SeverityRole:
        // The same for each column, so a whole row can be told by its severity.
        return int(finding.severity);
    case SortRole:
        // The errors first, then the warnings; the lines by their numbers.
        if (column == SeverityColumn)
            return int(finding.severity);
        if (column == Line)
            return finding.line;
        return text(finding, column);
    default:
        return {};
    }
}
