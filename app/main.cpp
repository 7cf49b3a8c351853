/*
 * Creates the QApplication, names it and returns without an event loop.
 */
#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Объединение пачек ПУ-3"));
    return 0;
}
