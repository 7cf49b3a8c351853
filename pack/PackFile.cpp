#include "pack/PackFile.h"

#include "core/Platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

constexpr char LineFeed = '\n';
constexpr char CarriageReturn = '\r';
constexpr char EndOfFileMark = '\x1A';

#ifndef _WIN32
// The Windows number of a system error, so that the messages do not depend on the system.
int codeForErrno(int error, const QString& path)
{
    switch (error) {
    case ENOENT:
        // A missing file in a folder that exists, or a folder of the path that is missing.
        return QFileInfo(path).absoluteDir().exists() ? InOutError::FileNotFound
                                                      : InOutError::PathNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return InOutError::PathNotFound;
    case EMFILE:
    case ENFILE:
        return InOutError::TooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
        return InOutError::AccessDenied;
    case EWOULDBLOCK:
        return InOutError::SharingViolation;
    case EIO:
        return InOutError::ReadFault;
    default:
        return error;
    }
}
#endif

} // namespace

InOutError::InOutError(int code)
    : Failure(messageFor(code))
    , m_code(code)
{ }

QString InOutError::messageFor(int code)
{
    switch (code) {
    case FileNotFound:
        return QStringLiteral("File not found");
    case PathNotFound:
        return QStringLiteral("Invalid filename");
    case TooManyOpenFiles:
        return QStringLiteral("Too many open files");
    case AccessDenied:
        return QStringLiteral("File access denied");
    default:
        return QStringLiteral("I/O error %1").arg(code);
    }
}

PackFile::PackFile() = default;

PackFile::~PackFile()
{
    close();
}

PackFile::State PackFile::state() const
{
    if (!m_assigned)
        return State::NoFile;
    return m_handle != -1 ? State::Open : State::NotOpen;
}

void PackFile::assign(const QString& path, const QByteArray& codePage)
{
    unassign();
    if (path.size() > MaxPathLength)
        throw Failure(QStringLiteral("Слишком длинный путь к файлу: ") + path);
    setCodePage(codePage);
    m_path = path;
    m_assigned = true;
}

QByteArray PackFile::codePageFor(const QString& path, const QByteArray& systemCodePage)
{
    if (systemCodePage.compare("UTF-8", Qt::CaseInsensitive) != 0)
        return systemCodePage;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return systemCodePage; // the opening tells why
    // Stateful: a character cut at the end of the block is no error (a decoder without state
    // counts no errors at all).
    QStringDecoder utf8(QStringConverter::Utf8);
    const QString text = utf8.decode(file.read(BufferSize));
    Q_UNUSED(text);
    return utf8.hasError() ? QByteArrayLiteral("windows-1251") : systemCodePage;
}

void PackFile::setCodePage(const QByteArray& codePage)
{
    if (codePage == m_codePage && (m_singleByte || m_decoder))
        return;
    QStringDecoder probe(codePage.constData(), QStringConverter::Flag::Stateless);
    if (!probe.isValid()) {
        // Qt's own converters lack the 8-bit code pages where Qt is built without ICU (the
        // Windows build): the system's converter gives the table of a single-byte one.
        useSystemTable(codePage);
        return;
    }

    // A code page is taken as single-byte when every byte alone gives one character and every
    // byte after every other gives the two characters that they give alone: no byte starts a
    // sequence. (Looking at the bytes alone is not enough: in UTF-8 each byte alone gives one
    // character, a replacement character for the first byte of a sequence.) The 65,536 pairs
    // go to the decoder one after another in one text, which also tries each pair's second
    // byte before the next pair's first: a code page that passes passes the pairs one by one.
    bool singleByte = true;
    for (int b = 0; b < 256 && singleByte; ++b) {
        const QString one = probe.decode(QByteArray(1, char(b)));
        singleByte = one.size() == 1;
        if (singleByte)
            m_table[b] = one[0].unicode();
    }
    if (singleByte) {
        QByteArray pairs(2 * 256 * 256, '\0');
        for (int at = 0; at < pairs.size(); at += 2) {
            pairs[at] = char(at >> 9);
            pairs[at + 1] = char((at >> 1) & 0xFF);
        }
        const QString decoded = probe.decode(pairs);
        singleByte = decoded.size() == pairs.size();
        for (qsizetype at = 0; at < pairs.size() && singleByte; ++at)
            singleByte = decoded[at].unicode() == m_table[uchar(pairs[at])];
    }
    m_singleByte = singleByte;
    m_decoder.reset(
        singleByte ? nullptr
                   : new QStringDecoder(codePage.constData(), QStringConverter::Flag::Stateless));
    m_codePage = codePage;
}

void PackFile::useSystemTable(const QByteArray& codePage)
{
    bool known = false;
    for (int b = 0; b < 256; ++b) {
        const std::optional<QString> one = Platform::decodeText(QByteArray(1, char(b)), codePage);
        known = known || one.has_value();
        // A byte that the code page leaves undefined.
        m_table[b] = one && one->size() == 1 ? one->at(0).unicode() : char16_t(0xFFFD);
    }
    if (!known)
        throw Failure(QStringLiteral("Кодовая страница не поддерживается: ")
                      + QString::fromLatin1(codePage));
    m_singleByte = true;
    m_decoder.reset();
    m_codePage = codePage;
}

void PackFile::open()
{
    if (!m_assigned)
        throw InOutError(InOutError::FileNotAssigned);
    close();
    m_bufferPos = m_bufferEnd = 0;
    m_consumedBefore = 0;
    m_pending.clear();

#ifdef _WIN32
    // Others may read the file while it is open here, but not write, rename or delete it.
    HANDLE file = CreateFileW(reinterpret_cast<LPCWSTR>(m_path.utf16()), GENERIC_READ,
                              FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw InOutError(int(GetLastError()));
    LARGE_INTEGER size{};
    GetFileSizeEx(file, &size);
    m_size = size.QuadPart;
    m_handle = reinterpret_cast<qintptr>(file);
#else
    const QByteArray name = QFile::encodeName(m_path);
    int fd;
    // Not blocking while opening, so that a pipe put in the file's place cannot hang the
    // program; only a regular file is read.
    do {
        fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        throw InOutError(codeForErrno(errno, m_path));
    struct stat info { };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const int error = info.st_mode != 0 ? EACCES : errno;
        ::close(fd);
        throw InOutError(codeForErrno(error, m_path));
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // Without mandatory share modes, a shared advisory lock stands for "shared for reading
    // only": a program that takes the exclusive lock to write is kept out, and one that holds
    // it already keeps this one out. A file system without locks is read unlocked.
    int locked;
    do {
        locked = ::flock(fd, LOCK_SH | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0 && errno == EWOULDBLOCK) {
        ::close(fd);
        throw InOutError(InOutError::SharingViolation);
    }
    m_size = info.st_size;
    m_handle = fd;
#endif
    if (m_buffer.size() != BufferSize)
        m_buffer.resize(BufferSize);
}

void PackFile::rewind()
{
    if (!m_assigned)
        throw InOutError(InOutError::FileNotAssigned);
    close();
    open();
}

void PackFile::close()
{
    if (m_handle == -1)
        return;
#ifdef _WIN32
    CloseHandle(reinterpret_cast<HANDLE>(m_handle));
#else
    ::close(int(m_handle)); // releases the lock too
#endif
    m_handle = -1;
    m_size = 0;
    m_bufferPos = m_bufferEnd = 0;
    m_consumedBefore = 0;
    m_pending.clear();
}

void PackFile::unassign()
{
    close();
    m_assigned = false;
    m_path.clear();
}

void PackFile::requireOpen() const
{
    if (m_handle == -1)
        throw InOutError(m_assigned ? InOutError::FileNotOpen : InOutError::FileNotAssigned);
}

bool PackFile::fillBuffer()
{
    m_consumedBefore += m_bufferEnd;
    m_bufferPos = m_bufferEnd = 0;
    char* data = m_buffer.data();
#ifdef _WIN32
    DWORD got = 0;
    if (!ReadFile(reinterpret_cast<HANDLE>(m_handle), data, DWORD(BufferSize), &got, nullptr))
        throw InOutError(int(GetLastError()));
    m_bufferEnd = qsizetype(got);
#else
    ssize_t got;
    do {
        got = ::read(int(m_handle), data, size_t(BufferSize));
    } while (got < 0 && errno == EINTR);
    if (got < 0)
        throw InOutError(codeForErrno(errno, m_path));
    m_bufferEnd = qsizetype(got);
#endif
    return m_bufferEnd > 0;
}

QString PackFile::readLine()
{
    requireOpen();
    m_pending.clear();
    for (;;) {
        if (m_bufferPos == m_bufferEnd && !fillBuffer())
            break; // the last line needs no break
        const char* data = m_buffer.constData();
        const char* begin = data + m_bufferPos;
        const char* end = data + m_bufferEnd;
        const auto* lineFeed = static_cast<const char*>(std::memchr(begin, LineFeed, end - begin));
        const char* searchEnd = lineFeed ? lineFeed : end;
        const auto* mark = static_cast<const char*>(
            std::memchr(begin, EndOfFileMark, searchEnd - begin));
        const char* stop = mark ? mark : lineFeed;
        if (stop) {
            m_bufferPos = stop - data + 1; // past the break or the 0x1A
            if (m_pending.isEmpty())
                return decode(begin, stop - begin);
            m_pending.append(begin, stop - begin);
            break;
        }
        m_pending.append(begin, end - begin);
        m_bufferPos = m_bufferEnd;
    }
    const QString line = decode(m_pending.constData(), m_pending.size());
    m_pending.clear(); // also frees it: a very long line leaves no very long buffer behind
    return line;
}

QString PackFile::decode(const char* bytes, qsizetype count) const
{
    // A carriage return never stays in a line: before a line feed it is part of the break, and
    // alone it is dropped.
    if (m_singleByte) {
        QString text(count, Qt::Uninitialized);
        auto* out = reinterpret_cast<char16_t*>(text.data());
        qsizetype length = 0;
        for (qsizetype i = 0; i < count; ++i) {
            const auto byte = static_cast<unsigned char>(bytes[i]);
            if (byte != static_cast<unsigned char>(CarriageReturn))
                out[length++] = m_table[byte];
        }
        text.truncate(length);
        return text;
    }
    QByteArray kept(bytes, count);
    kept.removeIf([](char c) { return c == CarriageReturn; });
    return m_decoder->decode(kept);
}

bool PackFile::atEnd()
{
    requireOpen();
    if (m_bufferPos == m_bufferEnd && !fillBuffer())
        return true;
    return m_buffer.at(m_bufferPos) == EndOfFileMark;
}

qint64 PackFile::position() const
{
    return m_handle == -1 ? 0 : m_consumedBefore + m_bufferPos;
}

qint64 PackFile::size() const
{
    return m_size;
}
