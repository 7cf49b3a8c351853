#include "gui/ControlPlaces.h"

#include <QSaveFile>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>

namespace {

// The handle as the slider's style places it at its current value (the style's own option of
// a slider is not public).
QRect sliderHandle(const QSlider& slider)
{
    QStyleOptionSlider option;
    option.initFrom(&slider);
    option.orientation = slider.orientation();
    if (slider.orientation() == Qt::Horizontal)
        option.state |= QStyle::State_Horizontal;
    option.minimum = slider.minimum();
    option.maximum = slider.maximum();
    option.sliderPosition = slider.sliderPosition();
    option.sliderValue = slider.value();
    option.singleStep = slider.singleStep();
    option.pageStep = slider.pageStep();
    option.tickPosition = slider.tickPosition();
    option.tickInterval = slider.tickInterval();
    option.upsideDown = slider.invertedAppearance()
        != (slider.layoutDirection() == Qt::RightToLeft);
    option.direction = Qt::LeftToRight;
    return slider.style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle,
                                          &slider);
}

} // namespace

void writeControlPlaces(const QWidget& window, const QString& path)
{
    QString text;
    auto add = [&](const QString& name, const QRect& rect) {
        text += QStringLiteral("%1 %2 %3 %4 %5\n")
                    .arg(name)
                    .arg(rect.left())
                    .arg(rect.top())
                    .arg(rect.width())
                    .arg(rect.height());
    };
    const QList<QWidget*> widgets = window.findChildren<QWidget*>();
    for (const QWidget* widget : widgets) {
        const QString name = widget->objectName();
        // Qt's own parts of a control (a grid's viewport, its scroll bars) are named "qt_…".
        if (name.isEmpty() || name.startsWith(QLatin1String("qt_"))
            || !widget->isVisibleTo(&window))
            continue;
        const QPoint origin = widget->mapTo(&window, QPoint(0, 0));
        add(name, QRect(origin, widget->size()));
        if (const auto* slider = qobject_cast<const QSlider*>(widget))
            add(name + QLatin1String(".handle"), sliderHandle(*slider).translated(origin));
    }
    // Whole or not at all: the script reads it as soon as it is there.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(text.toUtf8());
    file.commit();
}
