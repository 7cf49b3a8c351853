#pragma once

#include "session/MergeSession.h"

// The choice of the pack file for a session: the file of the former choice let go, the new one
// opened for reading at its first line, and a name that cannot be opened told at once, with
// why. It works on the session's packPath and packFile, reports through its dialogs and work
// log, and names the file chosen through its signal packFileChosen.
class PackFileChoice
{
public:
    explicit PackFileChoice(MergeSession& session);

    // Asks for the pack file, proposing the one chosen last, and opens it:
    // MergeSession::openPackFile.
    Outcome choose();

private:
    MergeSession& m_session;
};
