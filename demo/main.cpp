// Writes the demo database data.db and the demo pack file pack.txt into a folder.
#include "demo/Fixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        QTextStream(stderr) << "usage: pu3merge-fixture DIR\n";
        return 64;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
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
