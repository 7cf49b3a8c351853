#include "cli/Console.h"

#include "core/Text.h"

#include <cerrno>
#include <iterator>

#ifndef _WIN32
#include <csignal>
#include <pthread.h>
#include <sys/select.h>
#endif

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace {

// Whether a handle is a console's, asked of the system once for each handle: every question costs
// a round trip to it (under Wine, to its server), and the log asks at every line. A console's
// handles live as long as the program; a file's may be taken again by another file, which is no
// console either.
bool isConsole(HANDLE handle)
{
    struct Known {
        HANDLE handle;
        bool console;
    };
    static thread_local Known known[8] = {};
    static thread_local unsigned next = 0;
    for (const Known& k : known) {
        if (k.handle == handle)
            return k.console;
    }
    DWORD mode = 0;
    const bool console = GetConsoleMode(handle, &mode) != 0;
    known[next++ % 8] = {handle, console};
    return console;
}

// The console behind a stream, or none when it goes to a file, a pipe or the NUL device.
HANDLE consoleOf(std::FILE* stream)
{
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    return handle != INVALID_HANDLE_VALUE && handle && isConsole(handle) ? handle : nullptr;
}

} // namespace
#endif

void Console::setUp()
{
#ifdef _WIN32
    for (std::FILE* stream : {stdout, stderr}) {
        if (!consoleOf(stream))
            _setmode(_fileno(stream), _O_BINARY);
    }
#endif
}

namespace {

// The text, and a line feed after it when asked for, as one write.
bool writeText(std::FILE* stream, QStringView text, bool lineFeed)
{
#ifdef _WIN32
    if (const HANDLE console = consoleOf(stream)) {
        std::fflush(stream);
        // One call for the line and its feed: each call is a trip to the console.
        QString whole = text.toString();
        if (lineFeed)
            whole += u'\n';
        const auto* data = reinterpret_cast<const wchar_t*>(whole.utf16());
        qsizetype left = whole.size();
        while (left > 0) {
            DWORD written = 0;
            if (!WriteConsoleW(console, data, DWORD(left), &written, nullptr) || written == 0) {
                errno = EIO;
                return false;
            }
            data += written;
            left -= qsizetype(written);
        }
        return true;
    }
#endif
    // Into a buffer kept for the next text: the log is written a line at a time.
    thread_local QByteArray bytes;
    if (bytes.size() < text.size() * 3 + 1)
        bytes.resize(text.size() * 3 + 1);
    char* end = Text::writeUtf8(bytes.data(), text);
    if (lineFeed)
        *end++ = '\n';
    const size_t size = size_t(end - bytes.constData());
    return std::fwrite(bytes.constData(), 1, size, stream) == size;
}

} // namespace

bool Console::write(std::FILE* stream, const QString& text)
{
    return writeText(stream, text, false);
}

bool Console::writeLine(std::FILE* stream, QStringView line)
{
    return writeText(stream, line, true);
}

#ifndef _WIN32
namespace {

// Waits until the stream has something to read (a line typed, or its end) or interrupted() is
// true; false for the latter. Ctrl+C is let in only during the wait, so that one that came
// just before it is seen too; the wait is looked at again now and then besides, for a signal
// that another thread took. A terminal gives a whole line at a time, so that what a wait
// lets through is read at once.
bool waitForInput(std::FILE* stream, const std::function<bool()>& interrupted)
{
    const int fd = ::fileno(stream);
    if (fd < 0 || fd >= FD_SETSIZE)
        return !interrupted();
    sigset_t interrupt;
    sigset_t before;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    pthread_sigmask(SIG_BLOCK, &interrupt, &before);
    bool ready = false;
    while (!ready && !interrupted()) {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(fd, &readable);
        const timespec lookAgain{0, 250'000'000};
        const int got = ::pselect(fd + 1, &readable, nullptr, nullptr, &lookAgain, &before);
        // A failure other than the signal is the read's to tell.
        ready = got > 0 || (got < 0 && errno != EINTR);
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return ready;
}

} // namespace
#endif

Console::Read Console::readLine(std::FILE* stream, QString& line,
                                const std::function<bool()>& interrupted)
{
    if (interrupted && interrupted())
        return Read::Interrupted;
#ifdef _WIN32
    if (const HANDLE input = consoleOf(stream)) {
        line.clear();
        while (!line.endsWith(u'\n')) {
            wchar_t typed[256];
            DWORD count = 0;
            const bool read = ReadConsoleW(input, typed, DWORD(std::size(typed)), &count, nullptr);
            if (!read || count == 0) {
                // Ctrl+C breaks the read off with nothing read (its handler runs on a thread of
                // its own, and may not have run yet); the input's end is Ctrl+Z, a character.
                if (interrupted && (read || GetLastError() == ERROR_OPERATION_ABORTED))
                    return Read::Interrupted;
                break;
            }
            line += QString::fromWCharArray(typed, int(count));
        }
        // Ctrl+Z at the start of a line ends the input, as it does for other console programs.
        if (line.isEmpty() || line.startsWith(u'\x1A'))
            return Read::End;
        while (line.endsWith(u'\n') || line.endsWith(u'\r'))
            line.chop(1);
        return Read::Line;
    }
#endif
    // The end of the input stays its end: a terminal would read on after a Ctrl-D, but nobody is
    // there to answer.
    if (std::feof(stream) || std::ferror(stream))
        return Read::End;
#ifndef _WIN32
    if (interrupted && !waitForInput(stream, interrupted))
        return Read::Interrupted;
#endif
    QByteArray bytes;
    bool read = false;
    for (int c = std::getc(stream); c != EOF; c = std::getc(stream)) {
        read = true;
        if (c == '\n')
            break;
        bytes.append(char(c));
    }
    line = QString::fromLocal8Bit(bytes);
    return read ? Read::Line : Read::End;
}
