#include "session/PackFileChoice.h"

#include "core/OpenProblem.h"
#include "core/Platform.h"

#include <QFileInfo>

namespace {
const QString PackChosen = QStringLiteral("Выбран файл пачки ПУ-3 с новыми данными ");

// The log line that says why the pack file could not be opened.
QString reasonFor(const QString& path, const std::exception& failure)
{
    if (path.size() > PackFile::MaxPathLength)
        return whyNotOpened(path, OpenProblem::PathTooLong,
                            QString::number(PackFile::MaxPathLength));
    if (const auto* error = dynamic_cast<const InOutError*>(&failure)) {
        switch (error->code()) {
        case InOutError::SharingViolation:
            return whyNotOpened(path, OpenProblem::Held);
        case InOutError::AccessDenied:
            return whyNotOpened(path, OpenProblem::NoAccess);
        default:
            break;
        }
    }
    return whyNotOpened(path, failure);
}

// Raised when the chosen name is no file that can be read: there is nothing to open.
struct NoFile : std::exception { };

} // namespace

PackFileChoice::PackFileChoice(MergeSession& session)
    : m_session(session)
{ }

Outcome PackFileChoice::choose()
{
    Dialogs& dialogs = m_session.dialogs;
    WorkLog& workLog = m_session.workLog;
    PackFile& packFile = m_session.packFile;
    QString& packPath = m_session.packPath;
    QByteArray codePage = Platform::ansiCodePage();
    try {
        QString chosen;
        if (!dialogs.choosePackFile(packPath, chosen))
            return Outcome::Cancelled;

        // The file of the former choice is let go before anything else, so that it is free
        // for other programs again whatever becomes of the new choice.
        packFile.unassign();
        packPath = chosen;
        emit m_session.packFileChosen(packPath);

        // A name with no file behind it (missing, or a folder) is told at once, not when the
        // merge later finds nothing to read.
        if (!packPath.isEmpty()) {
            if (packPath.size() <= PackFile::MaxPathLength && !QFileInfo(packPath).isFile())
                throw NoFile();
            codePage = PackFile::codePageFor(packPath, Platform::ansiCodePage());
            packFile.assign(packPath, codePage);
            packFile.open();
        }
        workLog.addLine(PackChosen + packPath);
        if (codePage != Platform::ansiCodePage())
            workLog.addLine(QStringLiteral("Файл пачки записан не в кодировке системы (UTF-8): "
                                           "он прочитан в кодировке Windows-1251"));
    } catch (const std::exception& failure) {
        // The failure itself is not shown: the box and the log lines are the whole report.
        tellNotOpened(dialogs, workLog, packPath, reasonFor(packPath, failure));
        return Outcome::Stopped;
    }
    return Outcome::Done;
}
