#pragma once

#include "core/Dialogs.h"

#include <QList>
#include <QString>
#include <QStringList>

// Dialogs answered from a script, for tests. Every dialog is recorded in shown as
// "<kind>: <text>". A dialog that the script does not expect throws UnexpectedDialog, which
// no part of the program catches, so the test fails loudly.
class ScriptedDialogs : public Dialogs
{
public:
    enum class Kind {
        Information,
        Warning,
        Confirmation,
        Notice,
        DatabaseFile,
        PackFile,
        FileToSave,
        WarningBox,
        BackupPick
    };

    struct UnexpectedDialog {
        QString description;
    };

    // Questions are answered with answer; file dialogs return path, or cancel when path is
    // a null QString. Information boxes and notices need a script entry too.
    void expect(Kind kind, Answer answer = Answer::None, const QString& path = QString());
    void expectInformation() { expect(Kind::Information); }
    void expectNotice() { expect(Kind::Notice); }
    void expectWarning(Answer answer) { expect(Kind::Warning, answer); }
    void expectConfirmation(Answer answer) { expect(Kind::Confirmation, answer); }
    void expectDatabaseFile(const QString& path) { expect(Kind::DatabaseFile, Answer::None, path); }
    void expectPackFile(const QString& path) { expect(Kind::PackFile, Answer::None, path); }
    // The file dialog that saves gives path, or is cancelled when path is a null QString.
    void expectFileToSave(const QString& path) { expect(Kind::FileToSave, Answer::None, path); }
    void expectWarningBox() { expect(Kind::WarningBox); }
    // The list of backups picks the backup at row, or none when row is negative.
    void expectBackupPick(int row)
    {
        m_picks.append(row);
        expect(Kind::BackupPick);
    }

    bool scriptDone() const { return m_script.isEmpty(); }

    QStringList shown;         // every dialog in order
    QStringList shellOpened;   // every target handed to the shell
    bool shellOpens = true;    // whether a program takes what is handed to the shell
    QString lastInitialFolder; // what the database dialog was given
    QString lastFileName;
    QString lastProposedPack;     // what the pack dialog was given
    QString lastProposedSave;     // what the file dialog that saves was given
    QList<BackupRow> lastBackups; // what the list of backups showed
    int lastPreselected = -1;     // and the row it picked to begin with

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
    struct Step {
        Kind kind;
        Answer answer;
        QString path;
    };
    Step next(Kind kind, const QString& description);
    QList<Step> m_script;
    QList<int> m_picks;
};
