#include "session/MergeSession.h"

#include "core/Platform.h"

#include <QFileInfo>

namespace {
const QString CannotOpen = QStringLiteral("Не удалось открыть файл");
const QString PackChosen = QStringLiteral("Выбран файл пачки ПУ-3 с новыми данными ");
} // namespace

Outcome MergeSession::openPackFile()
{
    try {
        QString chosen;
        if (!dialogs.choosePackFile(packPath, chosen))
            return Outcome::Cancelled;

        // The file of the former choice is let go before anything else, so that it is free
        // for other programs again whatever becomes of the new choice.
        packFile.unassign();
        packPath = chosen;
        setPackPathText(packPath);

        // A name that does not exist is no failure: the choice is logged and nothing is open,
        // so the next merge stops at its rewind.
        if (!packPath.isEmpty() && QFileInfo(packPath).isFile()) {
            packFile.assign(packPath, Platform::ansiCodePage());
            packFile.open();
        }
        workLog.addLine(PackChosen + packPath);
    } catch (const std::exception&) {
        // The failure itself is not shown: the box and the log line are the whole report.
        dialogs.showInformation(CannotOpen);
        workLog.addLine(CannotOpen + u' ' + packPath);
        return Outcome::Stopped;
    }
    return Outcome::Done;
}
