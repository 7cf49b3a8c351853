#include "gui/AnchorLayout.h"

#include <QWidget>

AnchorLayout::AnchorLayout(QWidget* parent, QSize designSize)
    : QLayout(parent)
    , m_designSize(designSize)
{
    setContentsMargins(0, 0, 0, 0);
}

AnchorLayout::~AnchorLayout()
{
    for (const Item& item : std::as_const(m_items))
        delete item.item;
}

void AnchorLayout::place(QWidget* widget, const QRect& rect, int anchors)
{
    addChildWidget(widget);
    m_items.append({new QWidgetItem(widget), rect, anchors});
    invalidate();
}

void AnchorLayout::addItem(QLayoutItem* item)
{
    m_items.append({item, QRect(), Left | Top});
}

QLayoutItem* AnchorLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items[index].item : nullptr;
}

QLayoutItem* AnchorLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.takeAt(index).item;
}

void AnchorLayout::setGeometry(const QRect& area)
{
    QLayout::setGeometry(area);
    const int dx = area.width() - m_designSize.width();
    const int dy = area.height() - m_designSize.height();
    for (const Item& item : std::as_const(m_items)) {
        QRect r = item.rect;
        if (item.anchors & Right) {
            if (item.anchors & Left)
                r.setWidth(r.width() + dx);
            else
                r.moveLeft(r.left() + dx);
        }
        if (item.anchors & Bottom) {
            if (item.anchors & Top)
                r.setHeight(r.height() + dy);
            else
                r.moveTop(r.top() + dy);
        }
        // The widget's own geometry, not the item's: the item would bound it by size hints.
        if (QWidget* widget = item.item->widget())
            widget->setGeometry(r.translated(area.topLeft()));
        else
            item.item->setGeometry(r.translated(area.topLeft()));
    }
}
