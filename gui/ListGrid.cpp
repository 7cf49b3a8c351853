#include "gui/ListGrid.h"

#include "db/DbList.h"

#include <QHeaderView>
#include <QPainter>
#include <QWheelEvent>

namespace {

// The row indicator: a narrow column of row headers with a triangle at the current row.
class RowIndicator : public QHeaderView
{
public:
    RowIndicator(const DbList& list, QWidget* parent)
        : QHeaderView(Qt::Vertical, parent)
        , m_list(list)
    {
        setSectionResizeMode(QHeaderView::Fixed);
        setHighlightSections(false);
        setSectionsClickable(false);
    }

    // The table view takes only the width from here. The header's own hint measures the text
    // of up to 200 row headers whenever the row count changes, which during a merge of new
    // persons is at every repaint.
    QSize sizeHint() const override { return {Width, defaultSectionSize()}; }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override
    {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        if (logicalIndex != m_list.currentRow())
            return;
        const QPointF c = QRectF(rect).center();
        const QPointF triangle[3] = {
            {c.x() - 2.5, c.y() - 4.5}, {c.x() - 2.5, c.y() + 4.5}, {c.x() + 2.5, c.y()}};
        painter->save();
        painter->setClipRect(rect); // the section's painting leaves its own clip behind
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(palette().windowText());
        painter->drawPolygon(triangle, 3);
        painter->restore();
    }

private:
    static constexpr int Width = 12;
    const DbList& m_list;
};

} // namespace

ListGrid::ListGrid(const DbList& list, Move move, QList<ListModel::Column> columns, QWidget* parent)
    : QTableView(parent)
    , m_list(list)
    , m_move(std::move(move))
    , m_model(list, std::move(columns))
{
    setVerticalHeader(new RowIndicator(m_list, this));
    setModel(&m_model);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setTabKeyNavigation(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

    const int rowHeight = fontMetrics().height() + 4;
    verticalHeader()->setDefaultSectionSize(rowHeight);
    verticalHeader()->setMinimumSectionSize(rowHeight);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (const ListModel::Column& column : m_model.shownColumns())
        m_widths.append(column.width > 0 ? column.width : horizontalHeader()->defaultSectionSize());
    fitColumns();

    // A reset of the model (the list was reloaded) would give every column its default width
    // again; the widths the user set stay.
    connect(&m_model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        for (int c = 0; c < m_widths.size(); ++c)
            m_widths[c] = horizontalHeader()->sectionSize(c);
    });
    connect(&m_model, &QAbstractItemModel::modelReset, this, [this] {
        fitColumns();
        showListRow();
    });
    connect(&m_list, &DbList::currentChanged, this, [this] {
        if (!m_held)
            showListRow();
    });
    // A click or any other change of the grid's current cell moves the list to its row.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid() && current.row() != m_list.currentRow())
                    moveList(ListMove::to(current.row()));
            });
}

void ListGrid::fitColumns()
{
    // The title and the texts of the first rows (the rows of a list are alike), with the grid's
    // line and a pixel or two for the fractions of a text's width, which would elide it.
    const int rows = std::min(m_model.rowCount(), 200);
    const int spare = (showGrid() ? 1 : 0) + 2;
    for (int c = 0; c < m_widths.size(); ++c) {
        int width = std::max(m_widths[c], horizontalHeader()->sectionSizeHint(c));
        for (int row = 0; row < rows; ++row)
            width = std::max(width, sizeHintForIndex(m_model.index(row, c)).width() + spare);
        horizontalHeader()->resizeSection(c, width);
    }
}

void ListGrid::moveList(const ListMove& move)
{
    if (runGuarded)
        runGuarded([this, move] { m_move(move); });
    else
        m_move(move);
    showListRow();
}

void ListGrid::holdRow(bool hold)
{
    m_held = hold;
    if (!hold)
        showListRow();
}

void ListGrid::showListRow()
{
    const int row = m_list.currentRow();
    verticalHeader()->viewport()->update();
    if (row < 0 || row >= m_model.rowCount())
        return;
    const int column = std::max(currentIndex().column(), 0);
    const QModelIndex index = m_model.index(row, column);
    if (currentIndex() != index)
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    scrollTo(index);
}

int ListGrid::rowsPerPage() const
{
    return std::max(1, viewport()->height() / verticalHeader()->defaultSectionSize());
}

QModelIndex ListGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    // Column moves are the view's own; row moves go to the list, with its start and end
    // marks: a down arrow on the last row still reaches the list.
    const bool control = modifiers & Qt::ControlModifier;
    switch (action) {
    case MoveUp:
        moveList(ListMove::by(-1));
        break;
    case MoveDown:
        moveList(ListMove::by(1));
        break;
    case MovePageUp:
        moveList(ListMove::by(-rowsPerPage()));
        break;
    case MovePageDown:
        moveList(ListMove::by(rowsPerPage()));
        break;
    case MoveHome:
    case MoveEnd:
        if (!control)
            return QTableView::moveCursor(action, modifiers);
        moveList(action == MoveHome ? ListMove::toFirst() : ListMove::to(m_list.rowCount() - 1));
        break;
    default:
        return QTableView::moveCursor(action, modifiers);
    }
    return m_model.index(m_list.currentRow(), std::max(currentIndex().column(), 0));
}

void ListGrid::wheelEvent(QWheelEvent* event)
{
    // The wheel moves the current row, one row a notch.
    m_wheelRest += event->angleDelta().y();
    while (m_wheelRest >= 120) {
        m_wheelRest -= 120;
        moveList(ListMove::by(-1));
    }
    while (m_wheelRest <= -120) {
        m_wheelRest += 120;
        moveList(ListMove::by(1));
    }
    event->accept();
}
