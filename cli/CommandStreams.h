#pragma once

#include <QString>

#include <cstdio>

// The standard streams of one run of the command: the process's own, or files that a test gives
// so that the command runs inside the test's process as it runs on its own.
struct CommandStreams {
    // The process's standard input, output and error.
    CommandStreams();
    CommandStreams(std::FILE* input, std::FILE* output, std::FILE* error);

    std::FILE* input;
    std::FILE* output;
    std::FILE* error;
    // Whether questions are asked on the input: when it is a terminal (a console on Windows). A
    // test sets it to answer them from a file.
    bool inputIsTerminal;

    // Writes one message to the error stream, its line breaks (CR, LF or both) as line feeds,
    // after what the output holds so far.
    void printError(const QString& text) const;
};
