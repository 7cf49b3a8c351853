#pragma once

#include "core/ExperienceMode.h"
#include "merge/MergeCounts.h"
#include "check/PackCheck.h"
#include "report/Reconciliation.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

// How a run of the command ended and what it worked on: the exit status, and with --json the
// one JSON object that standard output then holds.
struct CommandResult {
    enum class Status { Done, Stopped, Failed, Usage };

    Status status = Status::Failed;
    QString database; // empty when none was chosen
    QString backup;   // empty when no backup copy was written
    QString pack;     // empty when none was given
    std::optional<qlonglong> organizationId;
    std::optional<qlonglong> packageId;
    int keepMonths = 0;
    ExperienceMode experienceMode = ExperienceMode::Replace;
    bool dryRun = false;
    // The merge's figures as far as its walk got; nothing for a check, which merges nothing
    // (its own figures are in check).
    std::optional<MergeCounts> counts = MergeCounts();
    // What the merge did to the draft pack, when it went to its end.
    std::optional<Reconciliation> reconciliation;
    QString report; // the file the reconciliation was written to; empty when none was
    // With --list-backups, the backups beside the database, newest first.
    struct ListedBackup {
        QString path;
        QDateTime madeAt;
        qint64 size = 0;
        QStringList contents;
        bool sameAsDatabase = false; // its content is the database's as it is now
        QString otherDatabase;       // why it may be another database's; empty when nothing says
    };
    std::optional<QList<ListedBackup>> backups;
    // With --check, what the check of the pack file found.
    std::optional<PackCheck> check;
    QString restoredFrom; // with --restore, the backup restored; empty until it is
    QString message;      // the notice or failure that ended the run; empty when none
    // Output problems that came when nothing could be undone any more (after the merge's
    // commit); they leave the status as it is.
    QStringList warnings;
    double seconds = 0;

    // 0 done, 1 stopped by a check or a file that did not open, 2 a failure, 64 a usage error.
    int exitCode() const;
    // The JSON object on one line, with a line feed.
    QByteArray toJson() const;
};
