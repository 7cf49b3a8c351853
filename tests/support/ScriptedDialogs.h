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
    enum class Kind { Information, Warning, Confirmation, Notice, DatabaseFile, PackFile };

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

    bool scriptDone() const { return m_script.isEmpty(); }

    QStringList shown;         // every dialog in order
    QStringList shellOpened;   // every target handed to the shell
    bool shellOpens = true;    // whether a program takes what is handed to the shell
    QString lastInitialFolder; // what the database dialog was given
    QString lastFileName;
    QString lastProposedPack; // what the pack dialog was given

    void showInformation(const QString& text) override;
    Answer askWarning(const QString& text) override;
    Answer askConfirmation(const QString& text) override;
    void showNotice(const QString& text) override;
    bool chooseDatabaseFile(const QString& initialFolder, const QString& fileName,
                            QString& chosen) override;
    bool choosePackFile(const QString& proposed, QString& chosen) override;
    bool openWithShell(const QString& target) override;

private:
    struct Step {
        Kind kind;
        Answer answer;
        QString path;
    };
    Step next(Kind kind, const QString& description);
    QList<Step> m_script;
};
