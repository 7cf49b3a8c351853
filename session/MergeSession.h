#pragma once

#include "core/Dialogs.h"
#include "core/ExperienceMode.h"
#include "core/WorkLog.h"
#include "db/Database.h"
#include "merge/MergeCounts.h"
#include "merge/PackFile.h"
#include "merge/Reconciliation.h"

class Transaction;

#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

// What an operation came to. A failure that it does not catch is raised as a Failure instead.
enum class Outcome {
    Done,      // it did its work: a file chosen, or the pack merged to its end
    Cancelled, // the user cancelled the file dialog: nothing changed
    Stopped,   // a check, a file that could not be opened, or a question that could not be
               // answered stopped it, undoing what it wrote; the user was told
};

// The main form's state and the operations behind its handlers, without any window: the
// window and the command are two front ends that drive one of these. The choices of the two
// files are classes of their own (session/DatabaseChoice.h, session/PackFileChoice.h), as is
// the walk of the pack (merge/PackWalk.h); the merge's checks around the walk are here.
class MergeSession : public QObject
{
    Q_OBJECT
public:
    explicit MergeSession(Dialogs& dialogs, QObject* parent = nullptr);
    ~MergeSession() override;

    Dialogs& dialogs;
    WorkLog workLog;
    Database database;
    PackFile packFile;

    // Form state; an empty text means nothing was chosen.
    QString configuredDatabasePath;
    QString databasePath;
    QString packPath;

    // Choices, kept in step with their controls by the front end.
    int monthsToKeep = 0; // 0 to 12
    ExperienceMode experienceMode = ExperienceMode::Replace;
    bool keepLog = true;

    // A trial run: a merge does everything and undoes all its writes at its end, so the file
    // stays as it was. Read when the merge starts; the window's check box and the command's
    // --dry-run set it.
    bool dryRun = false;
    // Whether a merge tells what it did for the reconciliation; the command asks for it only
    // when its output needs it.
    bool reconcile = true;
    // Whether choosing the database copies it beside itself first. The backup belongs to the
    // choice, whatever merge follows; only the command's trial run, which is to leave nothing
    // behind, turns it off.
    bool backUpOnChoice = true;
    // The backup copy made when the database was chosen last; empty when none was written.
    QString backupPath;
    // Runs when a chosen database's lists have loaded, before its backup copy is made: the
    // command checks there that the organisation and pack it was given are in the file, so that
    // a mistyped one stops it before anything is written. What it raises passes on as it is,
    // the file let go.
    std::function<void()> checkChosenDatabase;
    // The figures of the last merge's walk, as far as it got; zero when a check stopped it.
    const MergeCounts& counts() const { return m_counts; }
    // What the last merge or trial run did to the draft pack, when it went to its end; nothing
    // when it was stopped or failed, its writes undone.
    const std::optional<Reconciliation>& reconciliation() const { return m_reconciliation; }

    // The months to keep in words ("0", "1-3", …), as showMonthsToKeep last put them: the
    // merge's first line names them so, and the window shows them beside its slider. Empty
    // until showMonthsToKeep first runs, which the window leaves to the slider's first move.
    const QString& monthsText() const { return m_monthsText; }

    // The lines that the log file receives: the log pane's display lines in the window.
    std::function<QStringList()> logDisplayLines;

    // The operations behind the handlers. Expected failures are reported through the dialogs
    // and the work log; any other failure is raised as a Failure for the front end to show.
    Outcome openDatabase();
    // Restores the chosen database from the backup at backupPath, without asking: the front
    // end has asked. Done when restored; Stopped when the backup was refused, a Failure when
    // the restore failed; the database unchanged in both, the user told why.
    Outcome restoreBackup(const QString& backupPath);
    Outcome openPackFile();
    Outcome mergePack();
    void showMonthsToKeep();
    void showHelp();
    void exitProgram();

signals:
    // What was chosen, for the window's boxes. The database that dpu.cfg names, read as a
    // choice of the database starts, before its dialog opens:
    void databaseProposed(const QString& path);
    // The database chosen, once its backup has been tried, whether it then opens or not:
    void databaseChosen(const QString& path);
    // The pack file chosen, before it is opened, whether it opens or not:
    void packFileChosen(const QString& path);
    // The months to keep, put in words anew:
    void monthsTextChanged(const QString& text);
    // Reported as the walk starts and now and then during it: bytes of the pack file read, and
    // its size.
    void mergeProgress(qint64 done, qint64 total);

private:
    // Whether the database file is as the merge's transaction found it, but for the merge's
    // own writes.
    enum class FileState { AsLeft, ChangedByOthers };
    void undoMerge(Transaction& transaction, FileState file = FileState::AsLeft);
    QString changedDuringMergeText(bool trial) const;
    void reportMerge(bool trial);

    QString m_monthsText;
    MergeCounts m_counts;
    std::optional<Reconciliation> m_reconciliation;
};
