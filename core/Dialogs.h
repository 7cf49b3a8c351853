#pragma once

#include <QString>

// The answer of a question: Yes, No, or None when the dialog was closed without a button.
enum class Answer { None, Yes, No };

// Everything through which the core speaks to the user besides the work log. The window
// implements it with real modal dialogs, the command with the terminal, tests with scripts.
class Dialogs
{
public:
    virtual ~Dialogs() = default;

    // Information box, caption "Information", button "OK".
    virtual void showInformation(const QString& text) = 0;
    // Warning question, caption "Warning", "&Yes" (default) and "&No".
    virtual Answer askWarning(const QString& text) = 0;
    // Confirmation question, caption "Confirm", "&Yes" (default) and "&No".
    virtual Answer askConfirmation(const QString& text) = 0;
    // Plain notice captioned with the application title.
    virtual void showNotice(const QString& text) = 0;
    // The information box that says a file could not be opened; reason is the line "Причина: …"
    // that the work log gets after it. The window shows the text alone, the log being in sight
    // below it; the command, whose log may go elsewhere, prints the reason too.
    virtual void showFileNotOpened(const QString& text, const QString& reason)
    {
        Q_UNUSED(reason);
        showInformation(text);
    }

    // The database file dialog: starts in initialFolder with fileName proposed. Returns false
    // when cancelled; otherwise chosen holds the full path (it need not exist).
    virtual bool chooseDatabaseFile(const QString& initialFolder, const QString& fileName,
                                    QString& chosen)
        = 0;
    // Whether the database dialog proposes a path, for which the outside program's settings
    // file is read first. The command given a database file proposes none and reads none.
    virtual bool proposesDatabaseFile() const { return true; }
    // The pack file dialog, proposing the path chosen last (empty the first time).
    virtual bool choosePackFile(const QString& proposed, QString& chosen) = 0;

    // Opens a document or web address with its associated program; false when no program took
    // it (none is associated with the document's kind, for one).
    virtual bool openWithShell(const QString& target) = 0;
};
