#include "gui/QtTranslations.h"
#include "gui/MainWindow.h"
#include "gui/WindowDialogs.h"

#include <QApplication>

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

    return app.exec();
}
