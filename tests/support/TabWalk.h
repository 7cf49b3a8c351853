#pragma once

#include <QApplication>
#include <QStringList>
#include <QTest>
#include <QWidget>

// The controls that Tab visits from start, as the keyboard's user meets them: their object
// names (a control without one by its class), start first, until Tab comes back to it. Shift
// and Tab must walk the same way back. The window must be active.
inline QStringList tabWalk(QWidget* start, int most = 40)
{
    const auto nameOf = [](const QWidget* w) {
        return !w                       ? QStringLiteral("(nothing)")
            : w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                        : w->objectName();
    };
    start->setFocus(Qt::TabFocusReason);
    QStringList visited{nameOf(QApplication::focusWidget())};
    for (int i = 0; i < most; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        if (QApplication::focusWidget() == start)
            break;
        visited << nameOf(QApplication::focusWidget());
    }
    QStringList back{visited.first()};
    for (qsizetype i = 1; i < visited.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        back.prepend(nameOf(QApplication::focusWidget()));
    }
    // Back the same way: the walk as it went, else both for the message.
    std::rotate(back.begin(), back.end() - 1, back.end());
    return back == visited ? visited : visited + QStringList{QStringLiteral("| back:")} + back;
}
