/*
 * Puts a secondary window next to the main one, or over it when neither side has room, and closes
 * it on the cancel key. placeBeside starts from the window's current size, so that size has to be
 * set before the call.
 */
#include "gui/SideWindow.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

#include <algorithm>

SideWindow::SideWindow(int least, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_least(least)
{ }

void SideWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Cancel)) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SideWindow::placeBeside(const QRect& mainFrame)
{
    QWidget& window = *this;
    const int least = m_least;
    const QScreen* screen = QGuiApplication::screenAt(mainFrame.center());
    // No screen is found when the centre of the main frame lies outside them all.
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect free = screen->availableGeometry();
    // The frame's borders and title, as far as they are known before the window is shown.
    const QSize frame = window.isVisible() ? window.frameGeometry().size() - window.size()
                                           : QSize(16, 40);
    const int wanted = window.width() + frame.width();
    // resize() takes the size without the frame, so the frame's share comes off first.
    const int height = std::min(window.height(), free.height() - frame.height());
    const int top = std::clamp(mainFrame.top(), free.top(),
                               std::max(free.top(), free.bottom() + 1 - height - frame.height()));
    const int right = free.right() - mainFrame.right();
    const int left = mainFrame.left() - free.left();
    // A window narrower than least needs only its own width. With wanted 816, least 500 and 600
    // pixels free on the right, it goes right, 600 wide with its frame; with 400 there, the left
    // side must hold 500.
    if (right >= std::min(wanted, least) || left >= std::min(wanted, least)) {
        const bool toRight = right >= std::min(wanted, least);
        const int outer = std::min(wanted, toRight ? right : left);
        window.resize(outer - frame.width(), height);
        window.move(toRight ? mainFrame.right() + 1 : mainFrame.left() - outer, top);
        return;
    }
    window.resize(std::min(window.width(), free.width() - frame.width()), height);
    const int x = std::clamp(
        mainFrame.left() + 40, free.left(),
        std::max(free.left(), free.right() + 1 - window.width() - frame.width()));
    window.move(x,
                std::clamp(mainFrame.top() + 40, free.top(),
                           std::max(free.top(), free.bottom() + 1 - height - frame.height())));
}
