// Writes the demo database data.db and the demo pack file pack.txt into a folder.
#include "demo/Fixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    const QString usage = QStringLiteral(
        "Использование: pu3merge-demo ПАПКА\n"
        "Записывает в папку демонстрационную базу данных data.db и файл пачки pack.txt.\n");
    if (arguments.size() == 1 && (arguments[0] == u"-h" || arguments[0] == u"--help")) {
        QTextStream(stdout) << usage;
        return 0;
    }
    // An argument that looks like an option is never taken for the folder.
    if (arguments.size() != 1 || arguments[0].startsWith(u'-')) {
        QTextStream(stderr) << usage;
        return 64;
    }
    const QDir dir(arguments[0]);
    if (!dir.mkpath(QStringLiteral(".")))
        return 1;
    try {
        Fixtures::createDatabase(dir.filePath(QStringLiteral("data.db")));
        Fixtures::writePack(dir.filePath(QStringLiteral("pack.txt")), Fixtures::demoPackLines());
    } catch (const std::exception& e) {
        QTextStream(stderr) << e.what() << '\n';
        return 1;
    }
    return 0;
}
