#pragma once

#include "core/Dialogs.h"
#include "core/ExperienceMode.h"
#include "core/Outcome.h"
#include "core/WorkLog.h"
#include "db/BackupFile.h"
#include "db/Database.h"
#include "pack/PackFile.h"
#include "merge/MergeCounts.h"
#include "check/PackCheck.h"
#include "check/PackChecker.h"
#include "report/Reconciliation.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

class MergeSession;
class Transaction;

// How the database is chosen.
struct DatabaseChoiceSettings {
    // Whether choosing the database copies it beside itself first. The backup belongs to the
    // choice, whatever merge follows; only the command's trial run, which is to leave nothing
    // behind, and its restore, which makes a backup of its own, leave it out.
    bool backUp = true;
    // Whether the database is only read, beside the outside program, and left as it is: the
    // command's check, which writes nothing. Connected read-only (Connection::connectReadOnly),
    // without a backup.
    bool readOnly = false;
    // Runs when the chosen database's lists have loaded, before its backup copy is made: the
    // command chooses there the organisation and pack it was given (chooseOrganizationById,
    // choosePackageById), so that a mistyped one stops it before anything is written. What it
    // raises passes on as it is, the file let go.
    std::function<void(MergeSession&)> checkLists;
    // Asked while the backup is copied: true stops the copy and the choice, with nothing kept
    // (the command's Ctrl+C). Nothing: never.
    std::function<bool()> interrupted;
};

// What one merge is asked to do, read when it starts.
struct MergeSettings {
    int monthsToKeep = 0; // 0 to 12
    ExperienceMode experienceMode = ExperienceMode::Replace;
    // A trial run: the merge does everything and undoes all its writes at its end, so the file
    // stays as it was.
    bool dryRun = false;
    // Whether the merge tells what it did for the reconciliation; the command asks for it only
    // when its output needs it.
    bool reconcile = true;
    // Asked as the merge starts and at each progress report of the walk: true stops the merge
    // there as a failure, interruptedText(), its writes undone (the command's Ctrl+C). Nothing:
    // never.
    std::function<bool()> interrupted = nullptr;
};

// The main form's state and the operations behind its handlers, without any window: the
// window and the command are two front ends that drive one of these. The state is the
// session's own: the operations change it and announce it through the signals. The choices of
// the two files, the restore and the walk of the pack are classes of their own
// (session/DatabaseChoice.h, session/PackFileChoice.h, session/BackupRestore.h,
// merge/PackWalk.h) that take what they need and give back what they found.
class MergeSession : public QObject
{
    Q_OBJECT
public:
    explicit MergeSession(Dialogs& dialogs, QObject* parent = nullptr);
    ~MergeSession() override;

    // The notice of an operation that needs a database when none is chosen.
    static QString noDatabaseChosen();
    // The notice of an operation on the pack file when none is chosen.
    static QString noPackFileChosen();
    // The failure of a merge that MergeSettings::interrupted stopped: Ctrl+C in the command.
    static QString interruptedText();

    Dialogs& dialogs() const { return m_dialogs; }
    WorkLog& workLog() { return m_workLog; }
    const WorkLog& workLog() const { return m_workLog; }
    // The database and the pack file as the session holds them, to be read: they change only
    // through the operations.
    const Database& database() const { return m_database; }
    const PackFile& packFile() const { return m_packFile; }

    // What was chosen; an empty text means nothing was.
    const QString& configuredDatabasePath() const { return m_configuredDatabasePath; }
    const QString& databasePath() const { return m_databasePath; }
    const QString& packPath() const { return m_packPath; }
    // The backup copy made last: when the database was chosen, or of the state a restore
    // replaced; empty when none was written.
    const QString& backupPath() const { return m_backupPath; }
    // The figures of the last merge's walk, as far as it got; zero when a check stopped it.
    const MergeCounts& counts() const { return m_counts; }
    // What the last merge or trial run did to the draft pack, when it went to its end; nothing
    // when it was stopped or failed, its writes undone.
    const std::optional<Reconciliation>& reconciliation() const { return m_reconciliation; }
    // The months to keep in words ("0", "1-3", …), as showMonthsToKeep last put them: the
    // merge's first line names them so, and the window shows them beside its slider. Empty
    // until showMonthsToKeep first runs, which the window leaves to the slider's first move.
    const QString& monthsText() const { return m_monthsText; }

    // The operations behind the handlers. Expected failures are reported through the dialogs
    // and the work log, and a stopped outcome carries what the user was told; any other failure
    // is raised as a Failure for the front end to show.
    Outcome openDatabase(const DatabaseChoiceSettings& settings = {});
    Outcome openPackFile();
    Outcome mergePack(const MergeSettings& settings);
    // The pack file at path checked as the merge would read it (check/PackChecker.h), writing
    // nothing: with the database, organisation and draft pack chosen when a database is
    // chosen (one that did not open, or without a draft pack, is what the merge stops on), and
    // the months to keep when given. Nothing, the user told why (what the notice said in
    // *notChecked, when given), when path is empty or names no file that can be read, or the
    // file cannot be read to its end.
    std::optional<PackCheck> checkPackFile(const QString& path, std::optional<int> monthsToKeep,
                                           const PackChecker::Progress& progress = {},
                                           QString* notChecked = nullptr);
    // The list of backups of the chosen database; the one picked restored once the user has
    // said yes once more (restoreBackup).
    Outcome restoreFromBackup();
    // Restores the chosen database from the backup at backupPath, without asking: the front
    // end has asked. Done when restored (what failed after the copy told besides); Stopped when
    // the backup was refused, a Failure when the restore failed; the database unchanged in
    // both, the user told why.
    Outcome restoreBackup(const QString& backupPath);
    // The notice noDatabaseChosen(), and Stopped, when no database is chosen; Done otherwise.
    Outcome requireDatabaseChosen();
    // The current organisation, draft pack and person moved as the window's grids move them: a
    // new organisation reloads its draft packs, a new draft pack its persons (db/Database.h).
    void chooseOrganization(const ListMove& move);
    void choosePackage(const ListMove& move);
    void choosePerson(const ListMove& move);
    // The organisation, or the current organisation's draft pack, of that id made current, as
    // the command chooses them; false, nothing moved, when the list has none.
    bool chooseOrganizationById(qlonglong id);
    bool choosePackageById(qlonglong id);
    void showMonthsToKeep(int months);
    void showHelp();
    // Appends logLines, the lines that the log file receives (the log pane's display lines in the
    // window), to the log file when they are given, closes the pack file and the lists.
    void exitProgram(const std::optional<QStringList>& logLines);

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
    // The tests' hold on the session's files, to act on them as another program or a failure
    // would (tests/support/SessionFiles.h); the front ends have the accessors alone.
    friend class SessionFiles;

    // Whether the database file is as the merge's transaction found it, but for the merge's
    // own writes.
    enum class FileState { AsLeft, ChangedByOthers };

    // Connects to the chosen database, loads its lists and backs it up: a choice after its
    // dialog, or the file opened anew.
    Outcome openChosenDatabase(const DatabaseChoiceSettings& settings);
    // When another program has written the database since the tool last read or wrote it, opens
    // it anew (a choice of the same file, backup and log lines included), tells the user and
    // gives Stopped; Done when the file is as the tool left it.
    Outcome reopenIfChanged();
    // A check that stops an operation, as the user is told of it: the text, shown as a notice or
    // told already by the dialogs (a question not answered yes, one that could not be asked),
    // which the outcome carries; and the line logged, the same text, another or none.
    struct Refusal {
        enum class Told { AsNotice, Already };
        QString text;
        Told told = Told::AsNotice;
        QString logged; // empty: nothing logged

        static Refusal shownAndLogged(const QString& text) { return {text, Told::AsNotice, text}; }
        static Refusal shownOnly(const QString& text) { return {text, Told::AsNotice, {}}; }
        static Refusal shownLogging(const QString& text, const QString& logged)
        {
            return {text, Told::AsNotice, logged};
        }
        static Refusal toldAlready(const QString& text) { return {text, Told::Already, {}}; }
    };
    // The one way a refusal goes: the notice shown, then the line logged, and Stopped with the
    // text.
    Outcome refuse(const Refusal& refusal);
    // The notice text, shown and logged, and Stopped with it.
    Outcome stop(const QString& text) { return refuse(Refusal::shownAndLogged(text)); }
    // The organisations of the chosen database, as its list holds them; none when not open.
    QList<Payer> databasePayers();
    void undoMerge(Transaction& transaction, FileState file = FileState::AsLeft);
    void reportMerge(bool trial);
    QString changedDuringMergeText(bool trial) const;

    Dialogs& m_dialogs;
    WorkLog m_workLog;
    Database m_database;
    PackFile m_packFile;
    QString m_configuredDatabasePath;
    QString m_databasePath;
    QString m_packPath;
    QString m_backupPath;
    QString m_monthsText;
    // How the database was chosen last: it is opened anew the same way.
    DatabaseChoiceSettings m_choiceSettings;
    MergeCounts m_counts;
    std::optional<Reconciliation> m_reconciliation;
};
