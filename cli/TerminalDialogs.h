#pragma once

#include "core/Dialogs.h"
#include "cli/CommandStreams.h"

#include <QString>

#include <functional>
#include <optional>

// The dialogs of the headless command: messages go to its error stream, questions are answered by
// the command's options or on the terminal, and the two file choices return the paths given on the
// command line.
class TerminalDialogs : public Dialogs
{
public:
    enum class Reply { Yes, No, Ask };

    // Messages and questions go to the error stream, answers are read from the input.
    explicit TerminalDialogs(const CommandStreams& streams);

    Reply monthsWarning = Reply::No; // the warning about months to keep
    // The question about a person found by name; Ask without a terminal, or with its input at
    // its end, stops the merge.
    Reply nameConfirmation = Reply::Ask;

    // The paths the file choices return; an empty database path takes the proposed one.
    QString databasePath;
    QString packPath;

    // Runs before anything is written to the terminal, so that a progress line can make way.
    std::function<void()> beforeOutput;
    // Asked before a question is put on the terminal and while it waits for its answer (the
    // command's InterruptWatch): true stops the merge as a failure, its writes undone, as Ctrl+C
    // during the walk does. Nothing: never.
    std::function<bool()> interrupted;

    void showInformation(const QString& text) override;
    Answer askWarning(const QString& text) override;
    Answer askConfirmation(const QString& text) override;
    void showNotice(const QString& text) override;
    void showFileNotOpened(const QString& text, const QString& reason) override;
    bool chooseDatabaseFile(const QString& initialFolder, const QString& fileName,
                            QString& chosen) override;
    bool proposesDatabaseFile() const override { return databasePath.isEmpty(); }
    bool choosePackFile(const QString& proposed, QString& chosen) override;
    bool openWithShell(const QString& target) override;
    // The command saves no file through a dialog and picks no backup by a list: its options
    // name them.
    std::optional<QString> chooseFileToSave(const QString&, const QString&, const QString&) override
    {
        return std::nullopt;
    }
    void showWarning(const QString& caption, const QString& text) override;
    std::optional<int> pickBackup(const QString&, const QList<BackupRow>&, int) override
    {
        return std::nullopt;
    }

private:
    // The answer, or nothing when the input ended before one was typed; a Failure when
    // interrupted came true meanwhile.
    std::optional<Answer> ask(const QString& text, Reply reply, const QString& noHint);
    void stopIfInterrupted() const;
    void tell(const QString& text);

    CommandStreams m_streams;
};
