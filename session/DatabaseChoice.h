#pragma once

#include "session/MergeSession.h"

// The choice of the outside program's database for a session: the path that dpu.cfg names,
// proposed in the file dialog; the file chosen connected, its lists loaded and its backup copy
// made beside it; and, before a merge, the file opened anew when another program has written it
// meanwhile. It works on the session's form state (configuredDatabasePath, databasePath,
// backupPath, backUpOnChoice, checkChosenDatabase), reports through its dialogs and work log,
// and names what was chosen through its signals.
class DatabaseChoice
{
public:
    explicit DatabaseChoice(MergeSession& session);

    // Asks for the database file and opens it: MergeSession::openDatabase.
    Outcome choose();
    // When another program has written the database since the tool last read or wrote it, opens
    // it anew (a choice of the same file, backup and log lines included), tells the user and
    // gives Stopped; Done when the file is as the tool left it.
    Outcome reopenIfChanged();

private:
    // Connects to databasePath, loads the lists and makes the backup: the part of a choice
    // after the dialog.
    Outcome openChosen();

    MergeSession& m_session;
};
