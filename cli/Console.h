#pragma once

#include <QString>

#include <cstdio>
#include <functional>

// The command's text on its standard streams: UTF-8 with line feeds into a terminal, a file or
// a pipe alike, but for a Windows console. That one takes the text as UTF-16, which shows Russian
// whatever the console's code page (866 in cmd.exe, another one in PowerShell), and gives a
// typed answer back the same way.
namespace Console {

// Once at the start. On Windows a stream that is no console is written byte for byte (binary
// mode, no carriage return added before each line feed): a file gets what it gets elsewhere.
void setUp();

// Writes the text to the stream (stdout, stderr or a file); false when the write failed, with errno
// set.
bool write(std::FILE* stream, const QString& text);
// Writes the line and a line feed after it, as write(stream, line + '\n') does.
bool writeLine(std::FILE* stream, QStringView line);

// What a read of a typed line came to.
enum class Read {
    Line,        // a line, whole
    End,         // the input's end (Ctrl-D; Ctrl+Z on a Windows console), and every read after it
    Interrupted, // interrupted was true before the line came (Ctrl+C)
};

// Reads one line typed on the input stream, without its line break. With interrupted, the wait
// for the line ends as soon as it is true: Ctrl+C, whose signal (on Windows, the console's own
// Ctrl+C) breaks the wait off.
Read readLine(std::FILE* stream, QString& line, const std::function<bool()>& interrupted = {});

} // namespace Console
