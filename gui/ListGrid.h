#pragma once

#include "gui/ListModel.h"

#include <QTableView>

#include <functional>

class DbList;
struct ListMove;

// A read-only grid over a database list: a title row, a row indicator at the left, and one
// current row shared with the list. A move the user makes (a click, the arrows, the page keys,
// the wheel) goes to the session, which moves the list and runs its reloads; a move of the list
// moves the grid.
class ListGrid : public QTableView
{
    Q_OBJECT
public:
    // The moves the user makes go to move.
    using Move = std::function<void(const ListMove&)>;
    ListGrid(const DbList& list, Move move, QList<ListModel::Column> columns,
             QWidget* parent = nullptr);

    const DbList& list() const { return m_list; }
    ListModel& listModel() { return m_model; }

    // While a long operation moves the list many times a second (a merge walks the persons),
    // the grid need not follow each move: held, it takes the list's row only at showListRow(),
    // once per repaint, and again when released.
    void holdRow(bool hold);
    void showListRow();

    // Runs a move of the list made by the user. The window routes its failures to the failure
    // box; by default they go on to the caller.
    std::function<void(const std::function<void()>&)> runGuarded;

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void moveList(const ListMove& move);
    // Each column as wide as it was made or set, or wider where its title or its texts need it.
    void fitColumns();
    int rowsPerPage() const;

    const DbList& m_list;
    Move m_move;
    ListModel m_model;
    QList<int> m_widths; // kept over the resets of the model
    int m_wheelRest = 0;
    bool m_held = false;
};
