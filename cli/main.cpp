#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream(stdout) << "pu3merge-cli --db PATH --pack PATH\n";
    return 0;
}
