#pragma once

// Ctrl+C during a merge, as a request to stop: while one of these lives, the first Ctrl+C (SIGINT
// elsewhere than on Windows, the console's Ctrl+C or Ctrl+Break there) only marks the run as
// interrupted, which the merge reads at its next progress report to stop there, undo what it
// wrote and write out its log; a second one ends the program at once, as Ctrl+C does outside a
// merge. One at a time.
class InterruptWatch
{
public:
    InterruptWatch();
    ~InterruptWatch();
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;

    // Whether Ctrl+C was pressed since the watch began.
    static bool interrupted();
};
