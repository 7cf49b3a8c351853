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

PackFileChoice::PackFileChoice(Dialogs& dialogs, WorkLog& workLog, PackFile& packFile)
    : m_dialogs(dialogs)
    , m_workLog(workLog)
    , m_packFile(packFile)
{ }

std::optional<QString> PackFileChoice::ask(const QString& proposed) const
{
    QString chosen;
    if (!m_dialogs.choosePackFile(proposed, chosen))
        return std::nullopt;
    return chosen;
}

Outcome PackFileChoice::open(const QString& path)
{
    QByteArray codePage = Platform::ansiCodePage();
    try {
        // A name with no file behind it (missing, or a folder) is told at once, not when the
        // merge later finds nothing to read.
        if (!path.isEmpty()) {
            if (path.size() <= PackFile::MaxPathLength && !QFileInfo(path).isFile())
                throw NoFile();
            codePage = PackFile::codePageFor(path, Platform::ansiCodePage());
            m_packFile.assign(path, codePage);
            m_packFile.open();
        }
        m_workLog.addLine(PackChosen + path);
        if (codePage != Platform::ansiCodePage())
            m_workLog.addLine(QStringLiteral("Файл пачки записан не в кодировке системы (UTF-8): "
                                             "он прочитан в кодировке Windows-1251"));
    } catch (const std::exception& failure) {
        // The failure itself is not shown: the box and the log lines are the whole report.
        return tellNotOpened(m_dialogs, m_workLog, path, reasonFor(path, failure));
    }
    return Outcome::Done;
}
