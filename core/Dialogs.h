#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The answer of a question: Yes, No, or None when the dialog was closed without a button.
enum class Answer { None, Yes, No };

// A backup of the database, as the list to pick one from shows it.
struct BackupRow {
    QString madeAt;              // when it was made, as the user reads it
    QString fileName;            // its name, without the folder
    QString size;                // as the user reads it
    QStringList packs;           // what it holds, a line a draft pack, or why it cannot be read
    bool sameAsDatabase = false; // it holds what the database holds now
    bool otherDatabase = false;  // it may be a copy of another database
};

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

    // The file dialog that saves: captioned caption, proposing the file proposed, offering the
    // kinds of file of filter ("Файлы для Excel (*.csv)"), asking before it replaces a file.
    // Nothing when cancelled; otherwise the full path chosen.
    virtual std::optional<QString> chooseFileToSave(const QString& caption, const QString& proposed,
                                                    const QString& filter)
        = 0;
    // The warning box captioned caption, button "OK".
    virtual void showWarning(const QString& caption, const QString& text) = 0;
    // The list of backups of the database at databasePath, newest first, to pick one from, the
    // one at preselected picked to begin with (none when negative). Nothing when the user picked
    // none; otherwise the index of the one picked.
    virtual std::optional<int> pickBackup(const QString& databasePath,
                                          const QList<BackupRow>& backups, int preselected)
        = 0;
};
