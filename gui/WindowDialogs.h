#pragma once

#include "core/Dialogs.h"

class Failure;
class QWidget;

// The dialogs of the window: the platform's message boxes and file dialogs, modal, message boxes
// centred on the screen; the list of backups (gui/RestoreDialog.h). The file dialog that saves
// and the warning box open over the window in use, which may be one of the main window's own
// («Сверка»).
class WindowDialogs : public Dialogs
{
public:
    explicit WindowDialogs(QWidget* window = nullptr);

    // For tests that drive the window: the next showing of a file dialog returns this path at
    // once instead of showing the dialog. Empty means show the dialog.
    QString nextDatabaseFile;
    QString nextPackFile;

    void showInformation(const QString& text) override;
    Answer askWarning(const QString& text) override;
    Answer askConfirmation(const QString& text) override;
    void showNotice(const QString& text) override;
    bool chooseDatabaseFile(const QString& initialFolder, const QString& fileName,
                            QString& chosen) override;
    bool choosePackFile(const QString& proposed, QString& chosen) override;
    bool openWithShell(const QString& target) override;
    std::optional<QString> chooseFileToSave(const QString& caption, const QString& proposed,
                                            const QString& filter) override;
    void showWarning(const QString& caption, const QString& text) override;
    std::optional<int> pickBackup(const QString& databasePath, const QList<BackupRow>& backups,
                                  int preselected) override;

private:
    // The window in use, over which a dialog of another window than the main one opens.
    QWidget* inUse() const;

    QWidget* m_window;
};

// The failure box: the application title, the error icon, "OK" and the failure's text.
void showFailureBox(QWidget* window, const Failure& failure);
