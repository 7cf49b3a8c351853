#pragma once

#include <QString>

#include <cstdio>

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

// Reads one line typed on the input stream, without its line break; false at the input's end,
// and at every read after it.
bool readLine(std::FILE* stream, QString& line);

} // namespace Console
