#pragma once

#include "db/Database.h"
#include "pack/PackFile.h"
#include "session/MergeSession.h"

// The session's database and pack file as a test reaches them, to do to them what another
// program, a failure or the session's own earlier step would: close the connection under it,
// write through it, read the open pack file's next line. The window and the command read them
// through the session's accessors and change them only through its operations.
class SessionFiles
{
public:
    static Database& database(MergeSession& session) { return session.m_database; }
    static Connection& connection(MergeSession& session) { return session.m_database.connection; }
    static PackFile& packFile(MergeSession& session) { return session.m_packFile; }
};
