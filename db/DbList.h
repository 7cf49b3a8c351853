#pragma once

#include <QHash>
#include <QObject>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <vector>

class Connection;
class Statement;

// A move of a list's current row as a grid makes one: to a row, by a number of rows (negative
// upwards), or to the first row.
struct ListMove {
    enum Kind { ToRow, ByRows, ToFirst };
    Kind kind = ToFirst;
    int rows = 0;

    static ListMove to(int row) { return {ToRow, row}; }
    static ListMove by(int rows) { return {ByRows, rows}; }
    static ListMove toFirst() { return {ToFirst, 0}; }
};

// A read-only query on the connection, held in memory with a current row: the organisations,
// the draft packs and the persons of a pack. Rows keep the engine's order.
class DbList : public QObject
{
    Q_OBJECT
public:
    DbList(Connection& connection, QString sql, QObject* parent = nullptr);
    ~DbList() override;

    void setParams(const QVariantList& params) { m_params = params; }

    // Runs the query (nothing when already open). The first row, if any, becomes current and
    // the reaction runs once. On a failure the list stays closed.
    void open();
    void close(); // runs no reaction
    bool isOpen() const { return m_open; }

    int rowCount() const { return m_open ? int(m_rows.size()) : 0; }
    int columnCount() const { return int(m_columns.size()); }
    const QStringList& columns() const { return m_columns; }
    int columnIndex(const QString& column) const; // -1 when the list has no such column
    int currentRow() const { return m_current; }

    // Columns of the current row; a column that the list does not have is a Failure.
    QVariant value(const QString& column) const;
    QString text(const QString& column) const;
    // Any row, for display.
    QVariant valueAt(int row, int column) const;
    static QString displayText(const QVariant& value);

    // Moves as a grid makes them, with the start and end marks: a move to another row runs the
    // reaction; a move beyond an end runs it once, until the list moves away from that end.
    void moveTo(int row);
    void moveBy(int delta);
    void first();
    // One of them, as a value.
    void move(const ListMove& move);

    // The first row, in list order, whose columns equal the values (text whole and without
    // regard to case, numbers as the engine compares them: integers exactly) becomes current.
    // Not found leaves the current row.
    bool locate(const QStringList& columns, const QVariantList& values);
    // Makes row current as locate makes the row it finds: a move, even onto the current row.
    // False when there is no such row.
    bool makeCurrent(int row);

    // The keys that locate compares, for a search of its own that moves no row, on the columns
    // of columnIndexes (a Failure for a missing one): of the columns of a row (empty when the row
    // can match nothing, a missing value among them) and of the values searched for in them.
    // locate finds the first row whose key equals the values'.
    QList<int> columnIndexes(const QStringList& columns) const;
    QString rowKey(int row, const QList<int>& columns) const;
    QString searchKey(const QList<int>& columns, const QVariantList& values) const;

    // Appends the rows of a query on the same table with the same columns, for rows that were
    // added after the list was opened and that its own query returns after the rows it holds
    // (a new largest key). The list then holds what a reopen would give, without reading the
    // rows it already holds again; the current row stays.
    void appendRows(const QString& sql, const QVariantList& params);

    // The reaction to a new current row (the browse chain).
    std::function<void()> afterScroll;

signals:
    void reset(); // opened or closed: the rows are new
    void currentChanged(int row);
    void rowsAboutToBeAppended(int first, int last);
    void rowsAppended();

private:
    enum class Kind { Text, Number };
    void setCurrent(int row);
    // The key of a row's column appended to key; false for a missing value, which equals
    // nothing.
    bool appendKeyOf(QString& key, int row, int column) const;
    QString searchKey(int column, const QVariant& value) const;
    static void readRows(Statement& query, int columns, std::vector<QVariantList>& rows);
    const QHash<QString, int>& indexFor(const QList<int>& columns);

    Connection& m_connection;
    QString m_sql;
    QVariantList m_params;
    bool m_open = false;
    QStringList m_columns;
    std::vector<Kind> m_kinds;
    std::vector<QVariantList> m_rows;
    int m_current = -1;
    bool m_atStart = false;
    bool m_atEnd = false;
    struct Index {
        QList<int> columns;
        QHash<QString, int> firstRow; // key -> first row with it
    };
    std::vector<Index> m_indexes; // one for each set of columns searched, a few
};
