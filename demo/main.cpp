// Writes the demo database data.db and the demo pack file pack.txt into a folder; given a number
// of persons, a generated draft pack of that many persons and a pack file for it instead.
#include "demo/Fixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    const QString usage = QStringLiteral(
        "Использование: pu3merge-demo ПАПКА [СОТРУДНИКОВ]\n"
        "Записывает в папку демонстрационную базу данных data.db и файл пачки pack.txt.\n"
        "С числом сотрудников N база содержит рабочую пачку из N сотрудников, а файл пачки -\n"
        "N записей: первых 20 сотрудников пачки в нем нет, последние 20 записей - новые.\n"
        "Файлы data.db и pack.txt, уже лежащие в папке, не перезаписываются.\n");
    if (arguments.size() == 1 && (arguments[0] == u"-h" || arguments[0] == u"--help")) {
        QTextStream(stdout) << usage;
        return 0;
    }
    // An argument that looks like an option is never taken for the folder.
    bool counted = arguments.size() == 2;
    const int persons = counted ? arguments[1].toInt(&counted) : 0;
    if (arguments.isEmpty() || arguments.size() > 2 || arguments[0].startsWith(u'-')
        || (arguments.size() == 2 && (!counted || persons < 21 || persons > 1000000))) {
        QTextStream(stderr) << usage;
        return 64;
    }
    const QDir dir(arguments[0]);
    // The folder may be one where real data lie: nothing already there is written over.
    for (const char* name : {"data.db", "pack.txt"}) {
        if (QFileInfo::exists(dir.filePath(QLatin1String(name)))) {
            QTextStream(stderr) << QStringLiteral("В папке %1 уже есть файл %2: демонстрационные "
                                                  "файлы не записываются поверх него. Укажите "
                                                  "новую или пустую папку.\n")
                                       .arg(QDir::toNativeSeparators(dir.path()),
                                            QLatin1String(name));
            return 1;
        }
    }
    if (!dir.mkpath(QStringLiteral("."))) {
        QTextStream(stderr) << QStringLiteral("Не удалось создать папку %1.\n")
                                   .arg(QDir::toNativeSeparators(dir.path()));
        return 1;
    }
    try {
        if (persons > 0) {
            Fixtures::createLargeDatabase(dir.filePath(QStringLiteral("data.db")), persons);
            Fixtures::writeLargePack(dir.filePath(QStringLiteral("pack.txt")), persons, 21);
        } else {
            Fixtures::createDatabase(dir.filePath(QStringLiteral("data.db")));
            Fixtures::writePack(dir.filePath(QStringLiteral("pack.txt")),
                                Fixtures::demoPackLines());
        }
    } catch (const std::exception& e) {
        QTextStream(stderr) << e.what() << '\n';
        return 1;
    }
    return 0;
}
