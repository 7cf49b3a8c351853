#pragma once

#include <QAbstractTableModel>
#include <QList>

class DbList;

// A read-only table model over a list, showing only the chosen columns, in order, for a grid.
class ListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    struct Column {
        QString field;
        QString title;
        int width; // pixels; 0 for the grid's default
    };

    ListModel(const DbList& list, QList<Column> columns, QObject* parent = nullptr);

    const QList<Column>& shownColumns() const { return m_columns; }
    const DbList& list() const { return m_list; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    const DbList& m_list;
    QList<Column> m_columns;
};
