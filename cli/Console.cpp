#include "cli/Console.h"

#include "core/Text.h"

#include <cerrno>
#include <iterator>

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

bool Console::readLine(std::FILE* stream, QString& line)
{
#ifdef _WIN32
    if (const HANDLE input = consoleOf(stream)) {
        line.clear();
        while (!line.endsWith(u'\n')) {
            wchar_t typed[256];
            DWORD count = 0;
            if (!ReadConsoleW(input, typed, DWORD(std::size(typed)), &count, nullptr) || count == 0)
                break;
            line += QString::fromWCharArray(typed, int(count));
        }
        // Ctrl+Z at the start of a line ends the input, as it does for other console programs.
        if (line.isEmpty() || line.startsWith(u'\x1A'))
            return false;
        while (line.endsWith(u'\n') || line.endsWith(u'\r'))
            line.chop(1);
        return true;
    }
#endif
    // The end of the input stays its end: a terminal would read on after a Ctrl-D, but nobody is
    // there to answer.
    if (std::feof(stream) || std::ferror(stream))
        return false;
    QByteArray bytes;
    bool read = false;
    for (int c = std::getc(stream); c != EOF; c = std::getc(stream)) {
        read = true;
        if (c == '\n')
            break;
        bytes.append(char(c));
    }
    line = QString::fromLocal8Bit(bytes);
    return read;
}
