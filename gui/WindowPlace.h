#pragma once

#include <QRect>

class QWidget;

// Moves a window of its own beside the frame of the main window where its screen has room for
// at least least pixels of it, to the right or else to the left, as wide as it is or as the room
// allows; else over the main window, a little lower and to the right, its title still in sight.
// The windows that open beside the main one (the reconciliation, the check) are placed so.
void placeBeside(QWidget& window, const QRect& mainFrame, int least);
