#include "db/DbList.h"

#include "core/Failure.h"
#include "db/Connection.h"

#include <cmath>
#include <limits>

namespace {
// The engine's affinity rules decide whether a column compares as text or as a number.
bool isNumericType(const QString& declared)
{
    const QString type = declared.toUpper();
    if (type.isEmpty() || type.contains(u"CHAR") || type.contains(u"CLOB") || type.contains(u"TEXT")
        || type.contains(u"BLOB"))
        return false;
    return true;
}

// Numbers compare as the engine compares them: integers exactly, as 64-bit integers (ids run
// past 2^53, where doubles no longer tell neighbours apart), and a real equal to an integer as
// that integer. Any other real is keyed by a text that gives it back exactly.
QString integerKey(qlonglong number)
{
    return u'n' + QString::number(number);
}

QString realKey(double number)
{
    if (number >= -0x1p63 && number < 0x1p63 && number == std::trunc(number))
        return integerKey(qlonglong(number));
    return u'n' + QString::number(number, 'g', 17);
}
} // namespace

void DbList::readRows(Statement& query, int columns, std::vector<QVariantList>& rows)
{
    while (query.step()) {
        QVariantList row;
        row.reserve(columns);
        for (int c = 0; c < columns; ++c)
            row.append(query.value(c));
        rows.push_back(std::move(row));
    }
}

DbList::DbList(Connection& connection, QString sql, QObject* parent)
    : QObject(parent)
    , m_connection(connection)
    , m_sql(std::move(sql))
{
    m_connection.attach(this);
}

DbList::~DbList()
{
    m_connection.detach(this);
}

void DbList::open()
{
    if (m_open)
        return;
    {
        Statement query(m_connection, m_sql);
        query.bind(m_params);
        std::vector<QVariantList> rows;
        QStringList columns;
        std::vector<Kind> kinds;
        for (int c = 0; c < query.columnCount(); ++c) {
            columns.append(query.columnName(c));
            kinds.push_back(isNumericType(query.declaredType(c)) ? Kind::Number : Kind::Text);
        }
        readRows(query, int(columns.size()), rows);
        m_columns = std::move(columns);
        m_kinds = std::move(kinds);
        m_rows = std::move(rows);
    }
    m_open = true;
    m_indexes.clear();
    m_atStart = true;
    m_atEnd = false;
    m_current = m_rows.empty() ? -1 : 0;
    emit reset();
    if (m_current >= 0) {
        emit currentChanged(m_current);
        if (afterScroll)
            afterScroll();
    }
}

void DbList::close()
{
    if (!m_open)
        return;
    m_open = false;
    m_rows.clear();
    m_indexes.clear();
    m_current = -1;
    m_atStart = m_atEnd = false;
    emit reset();
}

int DbList::columnIndex(const QString& column) const
{
    // The engine's column names differ in case from no other column's: a name as the table
    // spells it is found by the quicker comparison, asked for tens of times per record.
    for (int c = 0; c < m_columns.size(); ++c) {
        if (m_columns[c] == column)
            return c;
    }
    for (int c = 0; c < m_columns.size(); ++c) {
        if (m_columns[c].compare(column, Qt::CaseInsensitive) == 0)
            return c;
    }
    return -1;
}

QVariant DbList::value(const QString& column) const
{
    const int c = columnIndex(column);
    if (c < 0)
        throw Failure(QStringLiteral("Поле '%1' не найдено").arg(column));
    if (!m_open || m_current < 0)
        return QVariant();
    return m_rows[m_current][c];
}

QString DbList::text(const QString& column) const
{
    return displayText(value(column));
}

QVariant DbList::valueAt(int row, int column) const
{
    if (!m_open || row < 0 || row >= int(m_rows.size()) || column < 0 || column >= m_columns.size())
        return QVariant();
    return m_rows[row][column];
}

QString DbList::displayText(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        return QString();
    case QMetaType::Double:
        return QString::number(value.toDouble(), 'g', 15);
    case QMetaType::QByteArray:
        return QString::fromUtf8(value.toByteArray());
    default:
        return value.toString();
    }
}

void DbList::setCurrent(int row)
{
    m_current = row;
    m_atStart = m_atEnd = false;
    emit currentChanged(row);
    if (afterScroll)
        afterScroll();
}

void DbList::moveTo(int row)
{
    if (!m_open || m_rows.empty() || row < 0 || row >= int(m_rows.size()) || row == m_current)
        return;
    setCurrent(row);
}

void DbList::move(const ListMove& move)
{
    switch (move.kind) {
    case ListMove::ToRow:
        moveTo(move.rows);
        return;
    case ListMove::ByRows:
        moveBy(move.rows);
        return;
    case ListMove::ToFirst:
        first();
        return;
    }
}

bool DbList::makeCurrent(int row)
{
    if (!m_open || row < 0 || row >= int(m_rows.size()))
        return false;
    m_current = -1;
    setCurrent(row);
    return true;
}

void DbList::moveBy(int delta)
{
    if (!m_open || m_rows.empty() || delta == 0)
        return;
    const int last = int(m_rows.size()) - 1;
    if (delta > 0 && m_current == last) {
        if (!m_atEnd) {
            m_atEnd = true;
            if (afterScroll)
                afterScroll();
        }
        return;
    }
    if (delta < 0 && m_current == 0) {
        if (!m_atStart) {
            m_atStart = true;
            if (afterScroll)
                afterScroll();
        }
        return;
    }
    setCurrent(std::clamp(m_current + delta, 0, last));
}

void DbList::first()
{
    if (!m_open || m_rows.empty())
        return;
    setCurrent(0);
    m_atStart = true;
}

bool DbList::appendKeyOf(QString& key, int row, int column) const
{
    const QVariant& cell = m_rows[row][column];
    switch (cell.typeId()) {
    case QMetaType::UnknownType:
        return false; // a missing value equals nothing
    case QMetaType::LongLong:
        if (m_kinds[column] == Kind::Number) {
            key += integerKey(cell.toLongLong());
            return true;
        }
        break;
    case QMetaType::Double:
        if (m_kinds[column] == Kind::Number) {
            key += realKey(cell.toDouble());
            return true;
        }
        break;
    default:
        break;
    }
    key += u't';
    key += displayText(cell).toCaseFolded();
    return true;
}

QString DbList::searchKey(int column, const QVariant& value) const
{
    if (m_kinds[column] == Kind::Number) {
        switch (value.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float:
            return realKey(value.toDouble());
        case QMetaType::ULongLong:
            if (value.toULongLong() > quint64(std::numeric_limits<qlonglong>::max()))
                return realKey(value.toDouble());
            break;
        default:
            break;
        }
        // Integers and texts of integers stay integers; only what is no integer is read as a
        // real.
        bool ok = false;
        const qlonglong integer = value.toLongLong(&ok);
        if (ok)
            return integerKey(integer);
        const double number = value.toDouble(&ok);
        if (ok)
            return realKey(number);
    }
    return u't' + displayText(value).toCaseFolded();
}

QString DbList::rowKey(int row, const QList<int>& columns) const
{
    QString key;
    key.reserve(64);
    for (int c : columns) {
        if (!appendKeyOf(key, row, c))
            return QString();
        key += QChar(0); // keeps "ab"+"c" apart from "a"+"bc"
    }
    return key;
}

const QHash<QString, int>& DbList::indexFor(const QList<int>& columns)
{
    for (const Index& index : m_indexes) {
        if (index.columns == columns)
            return index.firstRow;
    }
    Index index{columns, {}};
    index.firstRow.reserve(qsizetype(m_rows.size()));
    for (int row = 0; row < int(m_rows.size()); ++row) {
        const QString key = rowKey(row, columns);
        if (!key.isEmpty() && !index.firstRow.contains(key))
            index.firstRow.insert(key, row);
    }
    m_indexes.push_back(std::move(index));
    return m_indexes.back().firstRow;
}

void DbList::appendRows(const QString& sql, const QVariantList& params)
{
    if (!m_open)
        return;
    std::vector<QVariantList> rows;
    {
        Statement query(m_connection, sql);
        query.bind(params);
        bool sameColumns = query.columnCount() == m_columns.size();
        for (int c = 0; sameColumns && c < query.columnCount(); ++c)
            sameColumns = query.columnName(c) == m_columns[c];
        if (!sameColumns)
            throw Failure(QStringLiteral("Запрос возвращает другие поля, чем список"));
        readRows(query, int(m_columns.size()), rows);
    }
    if (rows.empty())
        return;
    const int first = int(m_rows.size());
    emit rowsAboutToBeAppended(first, first + int(rows.size()) - 1);
    for (QVariantList& row : rows)
        m_rows.push_back(std::move(row));
    for (Index& index : m_indexes) {
        for (int row = first; row < int(m_rows.size()); ++row) {
            const QString key = rowKey(row, index.columns);
            if (!key.isEmpty() && !index.firstRow.contains(key))
                index.firstRow.insert(key, row);
        }
    }
    m_atEnd = false;
    emit rowsAppended();
}

QList<int> DbList::columnIndexes(const QStringList& columns) const
{
    QList<int> indexes;
    for (const QString& column : columns) {
        const int c = columnIndex(column);
        if (c < 0)
            throw Failure(QStringLiteral("Поле '%1' не найдено").arg(column));
        indexes.append(c);
    }
    return indexes;
}

QString DbList::searchKey(const QList<int>& indexes, const QVariantList& values) const
{
    QString key;
    for (int i = 0; i < indexes.size(); ++i) {
        key += searchKey(indexes[i], values.value(i));
        key += QChar(0);
    }
    return key;
}

bool DbList::locate(const QStringList& columns, const QVariantList& values)
{
    const QList<int> indexes = columnIndexes(columns);
    if (!m_open || m_rows.empty())
        return false;
    const QString key = searchKey(indexes, values);
    const auto& index = indexFor(indexes);
    const auto found = index.constFind(key);
    if (found == index.cend())
        return false;
    // A locate always counts as a move, even onto the current row.
    return makeCurrent(*found);
}
