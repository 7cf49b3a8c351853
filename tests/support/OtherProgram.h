#pragma once

#include <QString>

// Another program that opens a file to write or to read it while the tool holds it. On Windows
// its handle lets other readers and writers in, as an editor's does, and the share modes decide;
// elsewhere it takes the advisory lock that such a program takes (flock: exclusive to write,
// shared to read).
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

private:
    QString m_path;
#ifdef _WIN32
    void* m_handle = nullptr;
#else
    int m_fd;
#endif
};
