#pragma once

#include "core/Dialogs.h"

class Failure;
class QWidget;

// The dialogs of the window: the platform's message boxes and file-open dialogs, modal,
// message boxes centred on the screen.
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

private:
    QWidget* m_window;
};

// The failure box: the application title, the error icon, "OK" and the failure's text.
void showFailureBox(QWidget* window, const Failure& failure);
