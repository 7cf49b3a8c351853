#pragma once

#include <QLabel>

// A link in the window's text: blue, not underlined, reported when it is clicked (linkActivated)
// instead of opened. It takes the focus by Tab, draws the focus frame around itself, and opens
// with Enter or Space as a button does.
class LinkLabel : public QLabel
{
    Q_OBJECT
public:
    LinkLabel(const QString& target, const QString& caption, QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_target;
};
