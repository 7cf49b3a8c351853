#pragma once

#include <QRect>
#include <QWidget>

class QKeyEvent;

// What the windows that open beside the main one (the reconciliation, the check) share: a
// window of its own whatever the parent, not modal and not kept above the main one; placed
// beside the main window; closed by Esc, as a dialog is.
class SideWindow : public QWidget
{
    Q_OBJECT
public:
    // least: how many pixels of the window the room beside the main one must hold at least.
    explicit SideWindow(int least, QWidget* parent = nullptr);

    // Moves the window beside the frame of the main window where its screen has room for at
    // least least pixels of it, to the right or else to the left, as wide as it is or as the
    // room allows; else over the main window, a little lower and to the right, its title still
    // in sight.
    void placeBeside(const QRect& mainFrame);

protected:
    // Esc closes it. A key, not a shortcut of the window: an open list takes its Esc first and
    // closes alone.
    void keyPressEvent(QKeyEvent* event) override;

private:
    int m_least;
};
