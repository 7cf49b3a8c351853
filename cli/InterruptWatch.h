#pragma once

// Ctrl+C during a merge run, as a request to stop: while one of these lives, the first Ctrl+C
// (SIGINT elsewhere than on Windows, the console's Ctrl+C or Ctrl+Break there) only marks the run
// as interrupted. The command watches from the start of a merge run, so that a Ctrl+C while the
// database is opened and backed up is no silent end; the merge reads the mark as it starts, at
// its progress reports and at its questions (Console::readLine stops waiting for an answer), to
// stop there, undo what it wrote and write out its log. A second Ctrl+C ends the program at once,
// as Ctrl+C does outside a merge run. One at a time.
class InterruptWatch
{
public:
    InterruptWatch();
    ~InterruptWatch();
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;

    // Whether Ctrl+C was pressed since the watch began; false while none lives.
    static bool interrupted();
};
