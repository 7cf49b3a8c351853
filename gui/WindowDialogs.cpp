/*
 * Shows the message boxes and file dialogs and turns what the user does in them into a plain
 * result: an Answer, a path, a row number, or nothing on cancelling. The questions and notices
 * pass through askQuestion and showMessage, the two dialogs that open a file through chooseFile.
 * Each exec() runs an event loop of its own and returns once the box is closed, so the caller
 * waits for the result. A path set in nextDatabaseFile or nextPackFile is used up by one call,
 * which then shows no dialog.
 */
#include "gui/WindowDialogs.h"

#include "core/Failure.h"
#include "core/Text.h"
#include "gui/RestoreDialog.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QUrl>

namespace {

// A message box that opens in the middle of the screen, not over its parent.
class CentredMessageBox : public QMessageBox
{
public:
    using QMessageBox::QMessageBox;

protected:
    // The base class goes first, since it sizes the box and places it by its parent; the move
    // afterwards replaces that place.
    void showEvent(QShowEvent* event) override
    {
        QMessageBox::showEvent(event);
        const QScreen* screen = parentWidget() ? parentWidget()->screen() : this->screen();
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        if (screen) {
            QRect frame = frameGeometry();
            // The available area leaves out the taskbar. On a free area of 1920 by 1040 at 0,0 a
            // frame of 400 by 200 gets its top left corner at 760,420.
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
    }
};

QString applicationTitle()
{
    return QGuiApplication::applicationDisplayName();
}

// A box shows each line break of its text as one, whichever characters make it: Windows' own
// box would take a lone CR for none.
void showMessage(QWidget* window, QMessageBox::Icon icon, const QString& caption,
                 const QString& text)
{
    // NoButton keeps the standard buttons out, so the one added below is the only one; being
    // alone, it also answers Escape and the close box.
    CentredMessageBox box(icon, caption, Text::withLineFeeds(text), QMessageBox::NoButton, window);
    box.setDefaultButton(box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole));
    box.exec();
}

// Tells a refusal from a box merely closed: No comes only from its button, None from Escape or the
// close box. Yes is the default button, so Enter gives it.
Answer askQuestion(QWidget* window, QMessageBox::Icon icon, const QString& caption,
                   const QString& text)
{
    CentredMessageBox box(icon, caption, Text::withLineFeeds(text), QMessageBox::NoButton, window);
    QPushButton* yes = box.addButton(QStringLiteral("&Yes"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("&No"), QMessageBox::NoRole);
    box.setDefaultButton(yes);
    // Closing the box by its close box or Escape is no button at all: a hidden button takes
    // that part, since otherwise the box would count it as "No" or refuse to close.
    QPushButton* closed = box.addButton(QStringLiteral("Close"), QMessageBox::RejectRole);
    closed->hide();
    box.setEscapeButton(closed);
    box.exec();
    // The buttons are compared by pointer, because with custom buttons the value exec() returns
    // doesn't identify the one pressed.
    if (box.clickedButton() == yes)
        return Answer::Yes;
    if (box.clickedButton() == no)
        return Answer::No;
    return Answer::None;
}

// Writes chosen only when a file is accepted; after a cancel it keeps what the caller had in it.
// An empty folder or file name leaves that part of the starting state to the dialog. The suffix is
// added to a name typed without one: "data" with "db" becomes "data.db".
bool chooseFile(QWidget* window, const QString& filter, const QString& suffix,
                const QString& folder, const QString& fileName, QString& chosen)
{
    QFileDialog dialog(window);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile); // a typed name need not exist
    dialog.setNameFilter(filter);
    dialog.setDefaultSuffix(suffix);
    if (!folder.isEmpty())
        dialog.setDirectory(folder);
    if (!fileName.isEmpty())
        dialog.selectFile(fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    chosen = QDir::toNativeSeparators(dialog.selectedFiles().constFirst());
    return true;
}

// Clears the preset as it hands it over, so that the next call shows the dialog again.
bool takePreset(QString& preset, QString& chosen)
{
    if (preset.isEmpty())
        return false;
    chosen = preset;
    preset.clear();
    return true;
}

} // namespace

WindowDialogs::WindowDialogs(QWidget* window)
    : m_window(window)
{ }

void WindowDialogs::showInformation(const QString& text)
{
    showMessage(m_window, QMessageBox::Information, QStringLiteral("Information"), text);
}

Answer WindowDialogs::askWarning(const QString& text)
{
    return askQuestion(m_window, QMessageBox::Warning, QStringLiteral("Warning"), text);
}

Answer WindowDialogs::askConfirmation(const QString& text)
{
    return askQuestion(m_window, QMessageBox::Question, QStringLiteral("Confirm"), text);
}

void WindowDialogs::showNotice(const QString& text)
{
    showMessage(m_window, QMessageBox::NoIcon, applicationTitle(), text);
}

bool WindowDialogs::chooseDatabaseFile(const QString& initialFolder, const QString& fileName,
                                       QString& chosen)
{
    // A preset is taken before anything else: the folder, name and filter play no part, and the
    // path is passed on as it was set.
    if (takePreset(nextDatabaseFile, chosen))
        return true;
    // Only files named exactly data.db are listed.
    return chooseFile(m_window, QStringLiteral("Файл базы данных программы \"ВводДПУ\" (data.db)"),
                      QStringLiteral("db"), initialFolder, fileName, chosen);
}

bool WindowDialogs::choosePackFile(const QString& proposed, QString& chosen)
{
    if (takePreset(nextPackFile, chosen))
        return true;
    // "C:/packs/a.txt" opens the dialog in "C:/packs" with "a.txt" filled in. An empty proposal is
    // passed on as two empty strings, which chooseFile takes as no folder and no name.
    const QFileInfo last(proposed);
    return chooseFile(m_window, QStringLiteral("Пачки ПУ-3 (*.txt)"), QStringLiteral("txt"),
                      proposed.isEmpty() ? QString() : last.absolutePath(),
                      proposed.isEmpty() ? QString() : last.fileName(), chosen);
}

bool WindowDialogs::openWithShell(const QString& target)
{
    // A Windows path can't go straight into QUrl, which would read the drive letter as a scheme;
    // only text containing "://" is parsed as an address.
    const QUrl url = target.contains(QStringLiteral("://")) ? QUrl(target)
                                                            : QUrl::fromLocalFile(target);
    return QDesktopServices::openUrl(url);
}

std::optional<QString> WindowDialogs::chooseFileToSave(const QString& caption,
                                                       const QString& proposed,
                                                       const QString& filter)
{
    QFileDialog dialog(inUse(), caption);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(filter);
    const QFileInfo file(proposed);
    dialog.setDefaultSuffix(file.suffix());
    dialog.setDirectory(file.absolutePath());
    dialog.selectFile(file.fileName());
    // Another type chosen gives the name its extension, when it had the former one.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& f) {
        // Takes the first extension named in the filter: "(*.csv *.txt)" gives "csv". A filter
        // such as "(*.*)" has none to match and leaves the name alone.
        const QRegularExpressionMatch pattern
            = QRegularExpression(QStringLiteral("\\*\\.(\\w+)")).match(f);
        if (!pattern.hasMatch() || dialog.selectedFiles().isEmpty())
            return;
        const QString suffix = pattern.captured(1);
        const QFileInfo typed(dialog.selectedFiles().constFirst());
        // With "xlsx" as the former suffix, "a.xlsx" turns into "a.csv", but "a.dat" stays, since
        // that extension is the user's own.
        if (!typed.suffix().isEmpty() && typed.suffix() != dialog.defaultSuffix())
            return;
        // The new suffix becomes the one that the next change of type compares with.
        // completeBaseName drops only the last extension, so "a.2020.xlsx" keeps its "a.2020".
        dialog.setDefaultSuffix(suffix);
        dialog.selectFile(typed.completeBaseName() + u'.' + suffix);
    });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return QDir::toNativeSeparators(dialog.selectedFiles().constFirst());
}

void WindowDialogs::showWarning(const QString& caption, const QString& text)
{
    QMessageBox::warning(inUse(), caption, text);
}

std::optional<int> WindowDialogs::pickBackup(const QString& databasePath,
                                             const QList<BackupRow>& backups, int preselected)
{
    // The number returned is an index into backups. It is read while the dialog still exists,
    // since picked() looks at the live table.
    RestoreDialog list(databasePath, backups, preselected, m_window);
    if (list.exec() != QDialog::Accepted)
        return std::nullopt;
    return list.picked();
}

QWidget* WindowDialogs::inUse() const
{
    // No window is active while another program has the focus; the main window then serves as the
    // parent.
    QWidget* active = QApplication::activeWindow();
    return active ? active : m_window;
}

void showFailureBox(QWidget* window, const Failure& failure)
{
    // Takes the window as an argument, so a failure can be shown without a WindowDialogs object.
    showMessage(window, QMessageBox::Critical, applicationTitle(), failureText(failure));
}
