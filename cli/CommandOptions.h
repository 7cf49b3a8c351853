#pragma once

#include "core/ExperienceMode.h"
#include "cli/TerminalDialogs.h"

#include <QString>
#include <QStringList>

#include <optional>

// A command line that the command cannot take; nothing has been done when it is raised
// while the options are read.
struct UsageFailure {
    QString text;
};

// The command's options.
struct CommandOptions {
    QString db;
    QString pack;
    std::optional<qlonglong> organization;
    std::optional<qlonglong> package;
    int keepMonths = 0;
    bool keepMonthsGiven = false; // --keep-months named, for a check
    ExperienceMode experienceMode = ExperienceMode::Replace;
    std::optional<TerminalDialogs::Reply> confirmName;
    bool yes = false;
    bool dryRun = false;
    bool json = false;
    QString report;           // the file the reconciliation goes to; empty for none
    QString restore;          // the backup to restore the database from; empty for a merge
    bool listBackups = false; // list the database's backups instead of merging
    bool check = false;       // check the pack file instead of merging
    bool help = false;
    bool version = false;

    // Reads the command line (the program's name first). A UsageFailure names what is wrong;
    // the options read before it keep their values, the flags among them always.
    void read(const QStringList& arguments);

    // The help, in Russian, ending in a line feed.
    static QString usage();
};
