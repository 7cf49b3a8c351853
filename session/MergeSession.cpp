#include "session/MergeSession.h"

#include "core/Maker.h"
#include "core/Platform.h"
#include "session/WorkLogFile.h"

#include <QCoreApplication>

MergeSession::MergeSession(Dialogs& d, QObject* parent)
    : QObject(parent)
    , dialogs(d)
{
    logDisplayLines = [this] { return workLog.lines(); };
}

MergeSession::~MergeSession() = default;

void MergeSession::setEdit1(const QString& text)
{
    m_edit1 = text;
    emit boxesChanged();
}

void MergeSession::setEdit2(const QString& text)
{
    m_edit2 = text;
    emit boxesChanged();
}

void MergeSession::setEdit3(const QString& text)
{
    m_edit3 = text;
    emit boxesChanged();
}

void MergeSession::ShowMonthsToKeep()
{
    const int n = MonthsToKeep;
    setEdit3(n > 0 ? QStringLiteral("1-") + QString::number(n) : QStringLiteral("0"));
}

void MergeSession::ShowHelp()
{
    // The program's own folder, not the current one, which the file dialogs may change.
    dialogs.OpenWithShell(
        Platform::joinPath(QCoreApplication::applicationDirPath(), QStringLiteral("help.doc")));
}

void MergeSession::OpenWebPage()
{
    dialogs.OpenWithShell(Maker::WebAddress);
}

void MergeSession::ExitProgram()
{
    // Saving the log and closing the pack file are one protected block; the lists and the
    // window are closed whatever happened in it, and only then does the failure go on.
    std::exception_ptr failure;
    try {
        if (KeepLog)
            SaveWorkLog(logDisplayLines());
        if (packFile.isOpen())
            packFile.close();
    } catch (...) {
        failure = std::current_exception();
    }
    database.PersonList.close();
    database.PackageList.close();
    database.OrganizationList.close();
    emit exitRequested();
    if (failure)
        std::rethrow_exception(failure);
}
