#include "gui/LinkLabel.h"

#include <QKeyEvent>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

LinkLabel::LinkLabel(const QString& target, const QString& caption, QWidget* parent)
    : QLabel(parent)
    , m_target(target)
{
    // The link's own underline is taken off inside it: Qt draws links underlined.
    setText(QStringLiteral("<a href=\"%1\"><span style=\"color: blue; text-decoration: none\">"
                           "%2</span></a>")
                .arg(target.toHtmlEscaped(), caption.toHtmlEscaped()));
    setTextFormat(Qt::RichText);
    setOpenExternalLinks(false);
    // The mouse clicks the link; the keys are the label's own, as a button's.
    setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(caption);
    QPalette linkPalette = palette();
    linkPalette.setColor(QPalette::WindowText, Qt::blue);
    setPalette(linkPalette);
    setCursor(Qt::PointingHandCursor);
}

void LinkLabel::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
            emit linkActivated(m_target);
            return;
        }
        break;
    default:
        break;
    }
    QLabel::keyPressEvent(event);
}

void LinkLabel::paintEvent(QPaintEvent* event)
{
    QLabel::paintEvent(event);
    if (!hasFocus())
        return;
    QStylePainter painter(this);
    QStyleOptionFocusRect frame;
    frame.initFrom(this);
    frame.rect = rect();
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, frame);
}
