#include "cli/InterruptWatch.h"

#include <atomic>
#include <csignal>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

std::atomic<bool> pressed{false};

#ifdef _WIN32
BOOL WINAPI onControl(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        return FALSE;
    // The second one goes on to the system's handler, which ends the program.
    return pressed.exchange(true) ? FALSE : TRUE;
}
#else
struct sigaction before;

void onInterrupt(int)
{
    if (pressed.exchange(true)) {
        // Only what is safe in a handler: the default action, then the signal again.
        sigaction(SIGINT, &before, nullptr);
        raise(SIGINT);
    }
}
#endif

} // namespace

InterruptWatch::InterruptWatch()
{
    pressed = false;
#ifdef _WIN32
    SetConsoleCtrlHandler(onControl, TRUE);
#else
    struct sigaction action = {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    // Reads and writes go on, so that the log's lines are written whole; the wait for an answer
    // is no read but a pselect, which the signal breaks off all the same (Console::readLine).
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, &before);
    // A program started with Ctrl+C ignored (in the background of a script) keeps it ignored.
    if (before.sa_handler == SIG_IGN)
        sigaction(SIGINT, &before, nullptr);
#endif
}

InterruptWatch::~InterruptWatch()
{
#ifdef _WIN32
    SetConsoleCtrlHandler(onControl, FALSE);
#else
    sigaction(SIGINT, &before, nullptr);
#endif
    pressed = false;
}

bool InterruptWatch::interrupted()
{
    return pressed;
}
