#include "session/MergeSession.h"

#include "core/Platform.h"

#include <QFileInfo>

namespace {
const QString CannotOpen = QStringLiteral("Не удалось открыть файл");
const QString PackChosen = QStringLiteral("Выбран файл пачки ПУ-3 с новыми данными ");
}

Outcome MergeSession::OpenPackFile()
{
    try {
        QString chosen;
        if (!dialogs.ChoosePackFile(PackPath, chosen))
            return Outcome::Cancelled;

        // The file of the former choice is let go before anything else, so that it is free
        // for other programs again whatever becomes of the new choice.
        packFile.unassign();
        PackPath = chosen;
        setEdit2(PackPath);

        // A name that does not exist is no failure: the choice is logged and nothing is open,
        // so the next merge stops at its rewind.
        if (!PackPath.isEmpty() && QFileInfo(PackPath).isFile()) {
            packFile.assign(PackPath, Platform::ansiCodePage());
            packFile.open();
        }
        workLog.addLine(PackChosen + PackPath);
    } catch (const std::exception&) {
        // The failure itself is not shown: the box and the log line are the whole report.
        dialogs.ShowInformation(CannotOpen);
        workLog.addLine(CannotOpen + u' ' + PackPath);
        return Outcome::Stopped;
    }
    return Outcome::Done;
}
