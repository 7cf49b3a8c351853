#pragma once

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPoint>

// The work log pane: read-only, its entries wrapped at its width, selectable and copied as
// lines. Up to EntriesPerBlock entries share a block of its document (see appendEntries); a
// triple click still selects the one entry under the mouse.
class LogPane : public QPlainTextEdit
{
public:
    explicit LogPane(QWidget* parent = nullptr);

    // Adds the entries at the end and scrolls to them.
    void appendEntries(const QStringList& entries);
    // The lines as the pane shows them, for the log file: an entry wider than the pane gives
    // one line for each of its display lines.
    QStringList displayLines() const;

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    static constexpr int EntriesPerBlock = 8;
    void selectEntryAt(const QPoint& point);

    int m_entries = 0;
    QElapsedTimer m_sinceDoubleClick;
    QPoint m_doubleClickAt;
};
