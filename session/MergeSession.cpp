#include "session/MergeSession.h"

#include "core/Platform.h"
#include "session/WorkLogFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

MergeSession::MergeSession(Dialogs& d, QObject* parent)
    : QObject(parent)
    , dialogs(d)
{
    logDisplayLines = [this] { return workLog.lines(); };
}

MergeSession::~MergeSession() = default;

void MergeSession::showMonthsToKeep()
{
    const int n = monthsToKeep;
    m_monthsText = n > 0 ? QStringLiteral("1-") + QString::number(n) : QStringLiteral("0");
    emit monthsTextChanged(m_monthsText);
}

void MergeSession::showHelp()
{
    // The program's own folder, not the current one, which the file dialogs may change, with the
    // system's separators throughout. A program installed on Linux finds it in the data folder
    // beside its bin folder instead.
    const QString folder = QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
    QString path = Platform::joinPath(folder, QStringLiteral("help.doc"));
    const QString installed = QDir::cleanPath(folder
                                              + QStringLiteral("/../share/pu3merge/help.doc"));
    if (!QFileInfo::exists(path) && QFileInfo::exists(installed))
        path = installed;
    // Where no program opens .doc files, the user learns where the help lies, to open it some
    // other way.
    if (!dialogs.openWithShell(path)) {
        const QString text = QFileInfo::exists(path)
            ? QStringLiteral("Не удалось открыть справку: нет программы, которая открывает "
                             "файлы .doc (Word, WordPad, LibreOffice). Файл справки: ")
                + path
            : QStringLiteral("Не найден файл справки ") + path;
        dialogs.showInformation(text);
        workLog.addLine(text);
    }
}

void MergeSession::exitProgram()
{
    // Saving the log and closing the pack file are one protected block; the lists and the
    // window are closed whatever happened in it, and only then does the failure go on.
    std::exception_ptr failure;
    try {
        if (keepLog)
            saveWorkLog(logDisplayLines());
        if (packFile.isOpen())
            packFile.close();
    } catch (...) {
        failure = std::current_exception();
    }
    database.persons.close();
    database.packages.close();
    database.organizations.close();
    if (failure)
        std::rethrow_exception(failure);
}
