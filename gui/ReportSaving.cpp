#include "gui/ReportSaving.h"

#include "core/Dialogs.h"

#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScopeGuard>

QString ReportSaving::besidePack(const QString& packPath, const QString& kind)
{
    const QFileInfo pack(packPath);
    const QString name = pack.completeBaseName().isEmpty()
        ? kind
        : pack.completeBaseName() + QStringLiteral(" - ") + kind;
    return QDir::toNativeSeparators(pack.dir().filePath(name));
}

std::optional<QString> ReportSaving::ask(Dialogs& dialogs, const QString& caption,
                                         const QString& proposed)
{
    return dialogs.chooseFileToSave(
        caption, proposed,
        QStringLiteral("Книга Excel (*.xlsx);;Текст с разделителями для Excel (*.csv)"));
}

bool ReportSaving::save(Dialogs& dialogs, const QString& title,
                        const std::function<ReportFile::Saved()>& save, const QString& anotherName)
{
    ReportFile::Saved saved;
    {
        // A workbook of tens of thousands of persons takes seconds: the pointer says so.
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        const auto restoreCursor = qScopeGuard([] { QGuiApplication::restoreOverrideCursor(); });
        saved = save();
    }
    if (saved.written()) {
        // A workbook that could not hold everything as it stands is never taken for one that
        // did.
        if (!saved.notice.isEmpty())
            dialogs.showWarning(title, saved.notice);
        return true;
    }
    // A file of the merge is refused: another name is what to do. Otherwise the folder or
    // another program is in the way.
    dialogs.showWarning(title,
                        saved.failure
                            + (saved.refused ? QStringLiteral(".\n") + anotherName
                                             : QStringLiteral(".\nПроверьте, что папка доступна "
                                                              "для записи и файл не открыт в "
                                                              "другой программе (например, в "
                                                              "Excel), и сохраните еще раз.")));
    return false;
}
