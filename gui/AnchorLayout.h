#pragma once

#include <QLayout>
#include <QList>
#include <QRect>

// Places each widget at a fixed rectangle of a design-size client area and keeps the
// distances to the sides it is anchored to when the area is resized: anchored left and right
// it widens, anchored right only it moves. The design size is also the smallest size.
class AnchorLayout : public QLayout
{
public:
    enum Anchor { Left = 1, Top = 2, Right = 4, Bottom = 8 };

    AnchorLayout(QWidget* parent, QSize designSize);
    ~AnchorLayout() override;

    void place(QWidget* widget, const QRect& rect, int anchors = Left | Top);

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override { return int(m_items.size()); }
    QSize sizeHint() const override { return m_designSize; }
    QSize minimumSize() const override { return m_designSize; }
    void setGeometry(const QRect& rect) override;

private:
    struct Item {
        QLayoutItem* item;
        QRect rect;
        int anchors;
    };
    QSize m_designSize;
    QList<Item> m_items;
};
