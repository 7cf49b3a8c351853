#include "gui/ListModel.h"

#include "db/DbList.h"

ListModel::ListModel(const DbList& list, QList<Column> columns, QObject* parent)
    : QAbstractTableModel(parent)
    , m_list(list)
    , m_columns(std::move(columns))
{
    connect(&m_list, &DbList::reset, this, [this] {
        beginResetModel();
        endResetModel();
    });
    connect(&m_list, &DbList::rowsAboutToBeAppended, this,
            [this](int first, int last) { beginInsertRows(QModelIndex(), first, last); });
    connect(&m_list, &DbList::rowsAppended, this, [this] { endInsertRows(); });
}

int ListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_list.rowCount();
}

int ListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant ListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    const int column = m_list.columnIndex(m_columns[index.column()].field);
    return DbList::displayText(m_list.valueAt(index.row(), column));
}

QVariant ListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < m_columns.size() ? m_columns[section].title : QVariant();
    return QVariant(); // the row indicator carries no text
}

Qt::ItemFlags ListModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
