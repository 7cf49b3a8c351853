#pragma once

#include "core/Failure.h"

#include <QByteArray>
#include <QString>
#include <QStringDecoder>

#include <memory>

// An input/output error of the pack file, with the code by which the message is made:
// 2 "File not found", 3 "Invalid filename", 4 "Too many open files", 5 "File access denied",
// anything else "I/O error <code>" (102: no file was assigned; 103: the file is not open).
// Codes follow the Windows numbering on every system, so that a message means the same
// everywhere: 32 is a file that another program keeps locked, 30 a read that failed.
class InOutError : public Failure
{
public:
    // The codes that the pack file raises itself or that its users tell apart.
    static constexpr int FileNotFound = 2;
    static constexpr int PathNotFound = 3;
    static constexpr int TooManyOpenFiles = 4;
    static constexpr int AccessDenied = 5;
    static constexpr int ReadFault = 30;
    static constexpr int SharingViolation = 32;
    static constexpr int FileNotAssigned = 102;
    static constexpr int FileNotOpen = 103;

    explicit InOutError(int code);
    int code() const { return m_code; }
    static QString messageFor(int code);

private:
    int m_code;
};

// The open pack file: 8-bit text in the ANSI code page, read line by line through a buffer.
// LF and CR LF end a line, a lone CR is dropped, 0x1A ends a line and, at the start of a line,
// the file. States: no file, open, not open (an assigned path that failed to open, or closed).
// While open, the file is shared for reading only: on Windows through the share mode, elsewhere
// through a shared advisory lock (flock), which keeps out programs that lock to write.
class PackFile
{
public:
    enum class State { NoFile, Open, NotOpen };

    static constexpr int MaxPathLength = 259;

    PackFile();
    ~PackFile();
    PackFile(const PackFile&) = delete;
    PackFile& operator=(const PackFile&) = delete;

    State state() const;
    bool isOpen() const { return state() == State::Open; }
    const QString& path() const { return m_path; }

    // The code page to read the file at path in, where the system's is systemCodePage: the
    // system's, but where that is UTF-8 (an option of Windows) and the file's first megabyte is
    // no UTF-8, Windows-1251, in which every payroll program writes pack files.
    static QByteArray codePageFor(const QString& path, const QByteArray& systemCodePage);

    // Takes the path and the code page for decoding; a path over 259 characters is refused
    // (a Failure) and leaves no file. Does not open.
    void assign(const QString& path, const QByteArray& codePage);
    // Opens the assigned file for reading, shared for reading only, at its first line.
    // On failure the state is NotOpen and an InOutError is raised.
    void open();
    // Reopens at the first line; InOutError 102 when there is no file.
    void rewind();
    // The next line without its break; empty at the end of the file.
    QString readLine();
    // True when no byte is left or the next byte is 0x1A.
    bool atEnd();
    void close();    // open -> not open
    void unassign(); // closes and forgets the path: no file

    // For progress reports: bytes consumed so far and the file's size.
    qint64 position() const;
    qint64 size() const;

    // The size of the blocks in which the file is read.
    static constexpr qsizetype BufferSize = qsizetype(1) << 20;

private:
    bool fillBuffer(); // false at the end of the file
    void requireOpen() const;
    void setCodePage(const QByteArray& codePage);
    void useSystemTable(const QByteArray& codePage);
    QString decode(const char* bytes, qsizetype count) const;

    QString m_path;
    QByteArray m_codePage;
    bool m_assigned = false;

    // The open file: a descriptor, or a HANDLE on Windows; -1 when not open.
    qintptr m_handle = -1;
    qint64 m_size = 0;

    // A single-byte code page decodes through a table of its 256 characters; any other one
    // through a decoder that keeps no state from line to line.
    bool m_singleByte = false;
    char16_t m_table[256] = {};
    std::unique_ptr<QStringDecoder> m_decoder;

    QByteArray m_buffer;
    qsizetype m_bufferPos = 0;
    qsizetype m_bufferEnd = 0;
    qint64 m_consumedBefore = 0; // bytes of the file before m_buffer
    QByteArray m_pending;        // the start of a line that runs past the buffer
};
