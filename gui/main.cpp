#include "gui/ControlPlaces.h"
#include "gui/MainWindow.h"
#include "gui/QtTranslations.h"
#include "gui/WindowDialogs.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char** argv)
{
    // Every position and size of the window is in pixels and is not scaled.
    if (!qEnvironmentVariableIsSet("QT_ENABLE_HIGHDPI_SCALING"))
        qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");

    QApplication app(argc, argv);
    // The title is the caption of the plain notices and of the failure box.
    QApplication::setApplicationName(AppTitle);
    installQtTranslations();

    MainWindow form;
    form.show();
    // For the scripts that click the controls on a real display: where they are.
    const QString controlPlaces = qEnvironmentVariable("PU3MERGE_CONTROL_PLACES");
    if (!controlPlaces.isEmpty())
        QTimer::singleShot(0, &form,
                           [&form, controlPlaces] { writeControlPlaces(form, controlPlaces); });

    return app.exec();
}
