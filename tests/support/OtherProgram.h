#pragma once

#include <QString>

struct sqlite3;

// Another program at work on a file that the tool holds or is about to open.
//
// As a plain file: it opens the file to write or to read it. On Windows its handle lets other
// readers and writers in, as an editor's does, and the share modes decide; elsewhere it takes
// the advisory lock that such a program takes (flock: exclusive to write, shared to read).
//
// As the outside program's database: it runs SQL on a connection of its own, as the outside
// program does, and keeps that connection, with any transaction left open, until it goes.
class OtherProgram
{
public:
    explicit OtherProgram(const QString& path);
    ~OtherProgram();
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;

    // Whether it gets the file to write, or to read; it keeps what it gets until letGo().
    bool openForWriting();
    bool openForReading();
    void letGo();

    // Runs the statements on its connection to the database, made at the first call; the
    // engine's message, or empty when they ran.
    QString exec(const char* sql);

private:
    QString m_path;
#ifdef _WIN32
    void* m_handle = nullptr;
#else
    // Opened at the first lock: a descriptor of the file that the process closes would let go of
    // every lock the engine holds on it in this process, its connections' included.
    int m_fd = -1;
    bool open();
#endif
    sqlite3* m_db = nullptr;
};
