/*
 * Finds the qtbase_ru catalogue in Qt's translations folder and installs it on the application
 * object, which must exist first.
 */
#include "gui/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

bool installQtTranslations()
{
    // Lives as long as the application.
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QStringLiteral("qtbase_ru"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        // Its parent would otherwise keep the empty translator until exit.
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}
