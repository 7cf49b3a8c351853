#include "core/Platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringDecoder>

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <io.h>
#include <string>
#include <windows.h>
#else
#include <QTemporaryFile>

#include <cstdio>
#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {
bool isSeparator(QChar c)
{
#ifdef _WIN32
    return c == u'\\' || c == u'/' || c == u':';
#else
    return c == u'/';
#endif
}

qsizetype lastSeparator(const QString& path)
{
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        if (isSeparator(path[i]))
            return i;
    }
    return -1;
}
#ifndef _WIN32
// A new file whose name cannot be made durable is taken away again: it was not made.
Platform::CopyResult keptDurably(const QString& path)
{
    if (Platform::syncFolderOf(path))
        return Platform::CopyResult::Copied;
    QFile::remove(path);
    return Platform::CopyResult::Failed;
}
#endif
} // namespace

QString Platform::appDataFolder()
{
    const QString appData = qEnvironmentVariable("APPDATA");
#ifdef _WIN32
    return appData;
#else
    if (!appData.isEmpty())
        return appData;
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!xdg.isEmpty())
        return xdg;
    return QDir::homePath() + QStringLiteral("/.config");
#endif
}

QString Platform::joinPath(const QString& folder, const QString& name)
{
    return folder + QDir::separator() + name;
}

QString Platform::folderPart(const QString& path)
{
    return path.left(lastSeparator(path) + 1);
}

QString Platform::namePart(const QString& path)
{
    return path.mid(lastSeparator(path) + 1);
}

QByteArray Platform::fileStamp(const QString& path)
{
    QByteArray stamp;
    const auto add = [&stamp](auto value) {
        stamp.append(reinterpret_cast<const char*>(&value), sizeof value);
    };
#ifdef _WIN32
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(reinterpret_cast<LPCWSTR>(path.utf16()), GetFileExInfoStandard,
                              &data))
        return {};
    // The size alone: the file system may bring the times of a file that is held open up to
    // date only when a handle of it closes, long after the write; and a file held open cannot
    // be deleted or renamed there.
    add(data.nFileSizeHigh);
    add(data.nFileSizeLow);
#else
    struct stat status;
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return {};
    add(status.st_dev);
    add(status.st_ino);
    add(status.st_size);
    // The time of the last change of the file's state cannot be set back by anyone, unlike
    // that of its content (cp -p, touch).
    add(status.st_mtim.tv_sec);
    add(status.st_mtim.tv_nsec);
    add(status.st_ctim.tv_sec);
    add(status.st_ctim.tv_nsec);
#endif
    return stamp;
}

Platform::CopyResult Platform::copyToNewFile(const QString& from, const QString& to)
{
#ifdef _WIN32
    if (CopyFileW(reinterpret_cast<LPCWSTR>(from.utf16()), reinterpret_cast<LPCWSTR>(to.utf16()),
                  TRUE))
        return CopyResult::Copied;
    const DWORD error = GetLastError();
    return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? CopyResult::TargetExists
                                                                       : CopyResult::Failed;
#else
    if (QFileInfo::exists(to))
        return CopyResult::TargetExists;
    if (!QFileInfo(from).isFile())
        return CopyResult::Failed;
    // Copied beside the target first, then linked to its name, which fails when the name has
    // been taken meanwhile: the target appears whole or not at all, and never over another file.
    QTemporaryFile partial(to + QStringLiteral(".XXXXXX.part"));
    if (!partial.open())
        return CopyResult::Failed;
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return CopyResult::Failed;
    char block[1 << 16];
    for (;;) {
        const qint64 count = source.read(block, sizeof block);
        if (count < 0)
            return CopyResult::Failed;
        if (count == 0)
            break;
        if (partial.write(block, count) != count)
            return CopyResult::Failed;
    }
    if (!partial.flush() || ::fsync(partial.handle()) != 0)
        return CopyResult::Failed;
    // The copy may be read by whoever may read the original, and by nobody else.
    copyPermissions(from, partial.fileName());
    if (::link(QFile::encodeName(partial.fileName()).constData(), QFile::encodeName(to).constData())
        == 0) {
        partial.remove();
        return keptDurably(to);
    }
    if (errno == EEXIST)
        return CopyResult::TargetExists;
    // A file system without hard links: the name is checked, then taken by a rename.
    if (QFileInfo::exists(to))
        return CopyResult::TargetExists;
    if (::rename(QFile::encodeName(partial.fileName()).constData(),
                 QFile::encodeName(to).constData())
        != 0)
        return CopyResult::Failed;
    partial.setAutoRemove(false);
    return keptDurably(to);
#endif
}

bool Platform::syncFolderOf(const QString& filePath)
{
#ifdef _WIN32
    Q_UNUSED(filePath);
    return true;
#else
    const QByteArray folder = QFile::encodeName(QFileInfo(filePath).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
#endif
}

namespace {

// The system's words as a reason: trimmed, without the point at their end.
QString asReason(QString text)
{
    text = text.trimmed();
    while (text.endsWith(u'.'))
        text.chop(1);
    return text;
}

#ifdef _WIN32
// The words of the system for the error code GetLastError gave, in the user's language.
QString windowsErrorText(DWORD code)
{
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    QString text = asReason(QString::fromWCharArray(buffer, int(length)));
    LocalFree(buffer);
    return text.isEmpty() ? QStringLiteral("ошибка %1").arg(code) : text;
}
#endif

// The system gave error code; both sets of words for it, taken before anything else can change it.
struct SystemError {
    QString reason;
    QString systemText;
};
SystemError lastSystemError()
{
#ifdef _WIN32
    const QString text = windowsErrorText(GetLastError());
    return {text, text};
#else
    const int code = errno;
    return {Platform::errorText(code), Platform::systemErrorText(code)};
#endif
}

} // namespace

QString Platform::errorText(int code)
{
    // The C library's words are English wherever its own translations are not installed, and
    // follow the program's locale elsewhere: the user reads these wherever the program runs.
    // A table, not a switch: some of the codes are one number on some systems.
    static const struct {
        int code;
        const char* text;
    } known[] = {
        {ENOENT, "нет такого файла или папки"},
        {ENOTDIR, "часть пути не является папкой"},
        {EISDIR, "это папка, а не файл"},
        {EACCES, "отказано в доступе"},
        {EPERM, "действие не разрешено"},
        {EROFS, "диск доступен только для чтения"},
        {ENOSPC, "на диске нет места"},
#ifdef EDQUOT
        {EDQUOT, "превышена дисковая квота"},
#endif
        {EFBIG, "файл больше допустимого размера"},
        {EEXIST, "файл уже существует"},
        {EBUSY, "файл или устройство занято"},
#ifdef ETXTBSY
        {ETXTBSY, "файл занят: это работающая программа"},
#endif
        {ENAMETOOLONG, "слишком длинное имя файла или путь"},
        {EMFILE, "программа открыла слишком много файлов"},
        {ENFILE, "в системе открыто слишком много файлов"},
        {EIO, "ошибка ввода-вывода на диске или устройстве"},
        {EPIPE, "программа, принимавшая вывод, закрыла канал"},
#ifdef ELOOP
        {ELOOP, "в пути слишком много символических ссылок (возможно, ссылка указывает на себя)"},
#endif
        {EXDEV, "файл нельзя перенести на другой диск"},
        {ENOTEMPTY, "папка не пуста"},
        {ENOMEM, "не хватает памяти"},
        {EAGAIN, "ресурс временно недоступен"},
        {EINTR, "действие прервано"},
        {EBADF, "файл или поток не открыт"},
        {ENXIO, "нет такого устройства или адреса"},
        {ENODEV, "нет такого устройства"},
#ifdef ESTALE
        {ESTALE, "файл на сетевом диске больше недоступен"},
#endif
    };
    for (const auto& entry : known) {
        if (entry.code == code)
            return QString::fromUtf8(entry.text);
    }
    return systemErrorText(code);
}

QString Platform::systemErrorText(int code)
{
    return asReason(QString::fromLocal8Bit(std::strerror(code)));
}

QString Platform::lastErrorText()
{
    return lastSystemError().reason;
}

QString Platform::systemCodeText(int code)
{
    if (code == 0)
        return QString();
#ifdef _WIN32
    return windowsErrorText(DWORD(code));
#else
    return errorText(code);
#endif
}

Platform::SaveResult Platform::saveWhole(const QString& path, const QByteArray& bytes)
{
    using Step = SaveResult::Step;
    const auto failed = [](Step step) {
        const SystemError error = lastSystemError();
        return SaveResult{step, error.reason, error.systemText};
    };
#ifdef _WIN32
    const auto wide = [](const QString& name) { return reinterpret_cast<LPCWSTR>(name.utf16()); };
    const DWORD attributes = GetFileAttributesW(wide(path));
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return failed(Step::NotCreated);
    }
    QString partial;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
        partial = path
            + QStringLiteral(".%1.part")
                  .arg(QRandomGenerator::global()->generate(), 8, 16, QChar(u'0'));
        file = CreateFileW(wide(partial), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    if (file == INVALID_HANDLE_VALUE)
        return failed(Step::NotCreated);
    bool written = true;
    for (qsizetype done = 0; written && done < bytes.size();) {
        const DWORD chunk = DWORD(qMin<qsizetype>(bytes.size() - done, 1 << 24));
        DWORD wrote = 0;
        written = WriteFile(file, bytes.constData() + done, chunk, &wrote, nullptr) && wrote > 0;
        done += wrote;
    }
    written = written && FlushFileBuffers(file);
    SaveResult result;
    if (!written)
        result = failed(Step::NotWritten);
    CloseHandle(file);
    // A file held open by another program cannot be replaced (access denied): the new content
    // was made, but cannot take its place.
    if (written
        && !MoveFileExW(wide(partial), wide(path),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        result = failed(Step::NotWritten);
    if (!result.saved())
        DeleteFileW(wide(partial));
    return result;
#else
    const QByteArray target = QFile::encodeName(path);
    struct stat existing { };
    const bool exists = ::stat(target.constData(), &existing) == 0;
    if (exists && ::access(target.constData(), W_OK) != 0)
        return failed(Step::NotCreated);
    QByteArray partial;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        partial = target + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 16)
            + ".part";
        fd = ::open(partial.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        return failed(Step::NotCreated);
    if (exists)
        ::fchmod(fd, existing.st_mode & 07777);
    bool written = true;
    for (qsizetype done = 0; written && done < bytes.size();) {
        const ssize_t wrote = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (wrote < 0 && errno == EINTR)
            continue;
        written = wrote > 0;
        if (wrote == 0)
            errno = ENOSPC;
        done += qMax<ssize_t>(wrote, 0);
    }
    written = written && ::fsync(fd) == 0;
    SaveResult result;
    if (!written)
        result = failed(Step::NotWritten);
    ::close(fd);
    if (written && (::rename(partial.constData(), target.constData()) != 0 || !syncFolderOf(path)))
        result = failed(Step::NotWritten);
    if (!result.saved())
        ::unlink(partial.constData());
    return result;
#endif
}

Platform::ReadResult Platform::readWhole(const QString& path)
{
    ReadResult result;
    const auto failed = [&result] {
        const SystemError error = lastSystemError();
        result = {false, result.opened, {}, error.reason, error.systemText};
        return result;
    };
#ifdef _WIN32
    // A pipe opens at once there.
    const HANDLE file = CreateFileW(reinterpret_cast<LPCWSTR>(path.utf16()), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return failed();
    result.opened = true;
    for (;;) {
        char block[1 << 16];
        DWORD got = 0;
        if (!ReadFile(file, block, DWORD(sizeof block), &got, nullptr)) {
            failed();
            break;
        }
        if (got == 0) {
            result.read = true;
            break;
        }
        result.bytes.append(block, qsizetype(got));
    }
    CloseHandle(file);
    return result;
#else
    // Without O_NONBLOCK, opening a pipe waits until a program opens it for writing.
    int fd = -1;
    do {
        fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return failed();
    result.opened = true;
    for (;;) {
        char block[1 << 16];
        const ssize_t got = ::read(fd, block, sizeof block);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            failed();
            break;
        }
        if (got == 0) {
            result.read = true;
            break;
        }
        result.bytes.append(block, qsizetype(got));
    }
    ::close(fd);
    return result;
#endif
}

bool Platform::copyPermissions(const QString& from, const QString& to)
{
#ifdef _WIN32
    // Only the read-only mark: permissions are access lists there.
    const QFileDevice::Permissions user = QFileDevice::ReadUser | QFileDevice::WriteUser
        | QFileDevice::ExeUser;
    return QFile::setPermissions(to, QFile::permissions(from) & ~user);
#else
    // The mode bits as they stand: Qt's permissions would add those that the running user has
    // (all of them for root) to the owner's. The group too: the mode's group bits are meant for
    // the database's group, and the file would otherwise be the user's group's to read. Where
    // the user may not give it that group, no group may read it.
    struct stat status;
    const QByteArray target = QFile::encodeName(to);
    if (::stat(QFile::encodeName(from).constData(), &status) != 0)
        return false;
    mode_t mode = status.st_mode & 07777;
    struct stat made;
    if (::stat(target.constData(), &made) != 0)
        return false;
    if (made.st_gid != status.st_gid && ::chown(target.constData(), uid_t(-1), status.st_gid) != 0)
        mode &= ~mode_t(S_IRWXG | S_ISGID);
    return ::chmod(target.constData(), mode) == 0;
#endif
}

Platform::CopyResult Platform::moveToNewFile(const QString& from, const QString& to)
{
#ifdef _WIN32
    // Without MOVEFILE_REPLACE_EXISTING an existing target makes the move fail.
    if (MoveFileExW(reinterpret_cast<LPCWSTR>(from.utf16()), reinterpret_cast<LPCWSTR>(to.utf16()),
                    MOVEFILE_WRITE_THROUGH))
        return CopyResult::Copied;
    const DWORD error = GetLastError();
    return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? CopyResult::TargetExists
                                                                       : CopyResult::Failed;
#else
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::link(source.constData(), target.constData()) == 0) {
        ::unlink(source.constData());
        return keptDurably(to);
    }
    if (errno == EEXIST)
        return CopyResult::TargetExists;
    // A file system without hard links: the name is checked, then taken by a rename.
    if (QFileInfo::exists(to))
        return CopyResult::TargetExists;
    return ::rename(source.constData(), target.constData()) == 0 ? keptDurably(to)
                                                                 : CopyResult::Failed;
#endif
}

bool Platform::isTerminal(std::FILE* stream)
{
#ifdef _WIN32
    // A console, not any character device: the C library's _isatty also takes NUL for one.
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
#else
    return ::isatty(::fileno(stream));
#endif
}

QByteArray Platform::ansiCodePage()
{
#ifdef _WIN32
    return GetACP() == CP_UTF8 ? QByteArrayLiteral("UTF-8") : QByteArrayLiteral("Locale");
#else
    return "windows-1251";
#endif
}

#ifdef _WIN32
namespace {

// The path in the ANSI code page, when each of its characters has a place there.
std::optional<QByteArray> inAnsiCodePage(const std::wstring& path)
{
    BOOL lost = FALSE;
    const int size = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, path.c_str(), -1, nullptr, 0,
                                         nullptr, &lost);
    if (size <= 0 || lost)
        return std::nullopt;
    QByteArray bytes(size, '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, path.c_str(), -1, bytes.data(), size, nullptr,
                        &lost);
    bytes.chop(1);
    return lost ? std::nullopt : std::optional<QByteArray>(bytes);
}

} // namespace
#endif

QByteArray Platform::narrowPath(const QString& path)
{
#ifdef _WIN32
    const std::wstring wide = QDir::toNativeSeparators(path).toStdWString();
    if (const std::optional<QByteArray> bytes = inAnsiCodePage(wide))
        return *bytes;
    const DWORD size = GetShortPathNameW(wide.c_str(), nullptr, 0);
    if (size == 0)
        return {};
    std::wstring shortPath(size, L'\0');
    const DWORD written = GetShortPathNameW(wide.c_str(), shortPath.data(), size);
    if (written == 0 || written >= size)
        return {};
    shortPath.resize(written);
    return inAnsiCodePage(shortPath).value_or(QByteArray());
#else
    return QFile::encodeName(path);
#endif
}

namespace {
#ifdef _WIN32
// The Windows code page that an encoding's name stands for; 0 when none is known. The names are
// those of IANA and the usual aliases of the code pages that a Russian-speaking PC meets.
unsigned codePageOf(const QByteArray& name)
{
    const QByteArray n = name.trimmed().toLower();
    static const struct {
        const char* name;
        unsigned codePage;
    } known[] = {{"utf-8", 65001},     {"utf8", 65001},           {"koi8-r", 20866},
                 {"koi8r", 20866},     {"koi8-u", 21866},         {"iso-8859-5", 28595},
                 {"iso8859-5", 28595}, {"x-mac-cyrillic", 10007}, {"macintosh", 10000},
                 {"us-ascii", 20127},  {"ascii", 20127},          {"iso-8859-1", 28591},
                 {"latin1", 28591},    {"x-cp20866", 20866}};
    for (const auto& entry : known) {
        if (n == entry.name)
            return entry.codePage;
    }
    // windows-1251, cp1251, cp866, ibm866, 866 and the like carry their number.
    for (const char* prefix : {"windows-", "windows", "cp-", "cp", "ibm-", "ibm", "x-cp", ""}) {
        if (n.startsWith(prefix)) {
            bool number = false;
            const unsigned codePage = n.mid(qsizetype(qstrlen(prefix))).toUInt(&number);
            if (number && IsValidCodePage(codePage))
                return codePage;
        }
    }
    return 0;
}
#endif
} // namespace

std::optional<QString> Platform::decodeText(const QByteArray& bytes, const QByteArray& name)
{
    QStringDecoder qtDecoder(name.constData(), QStringConverter::Flag::Stateless);
    if (qtDecoder.isValid()) {
        QString text = qtDecoder.decode(bytes);
        if (qtDecoder.hasError())
            return std::nullopt;
        return text;
    }
#ifdef _WIN32
    const unsigned codePage = codePageOf(name);
    if (codePage == 0)
        return std::nullopt;
    if (bytes.isEmpty())
        return QString();
    const int length = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.constData(),
                                           int(bytes.size()), nullptr, 0);
    if (length <= 0)
        return std::nullopt;
    QString text(length, Qt::Uninitialized);
    MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.constData(), int(bytes.size()),
                        reinterpret_cast<wchar_t*>(text.data()), length);
    return text;
#else
    iconv_t converter = iconv_open("UTF-8", name.constData());
    // iconv's own value for a converter it has none of.
    if (converter == iconv_t(-1)) // NOLINT(performance-no-int-to-ptr)
        return std::nullopt;
    QByteArray in = bytes;
    QByteArray out(bytes.size() * 4 + 16, Qt::Uninitialized);
    char* inPointer = in.data();
    size_t inLeft = size_t(in.size());
    char* outPointer = out.data();
    size_t outLeft = size_t(out.size());
    const size_t done = iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft);
    iconv_close(converter);
    if (done == size_t(-1) || inLeft != 0)
        return std::nullopt;
    out.truncate(out.size() - qsizetype(outLeft));
    return QString::fromUtf8(out);
#endif
}

namespace {
// The identity of a file that is there: its device and node, or on Windows its volume and index.
std::optional<QByteArray> fileIdentity(const QString& path)
{
    QByteArray identity;
    const auto add = [&identity](auto value) {
        identity.append(reinterpret_cast<const char*>(&value), sizeof value);
    };
#ifdef _WIN32
    // Opened for no access at all, shared every way, so that no other program's open is
    // disturbed; a folder needs the backup flag.
    HANDLE file = CreateFileW(reinterpret_cast<LPCWSTR>(path.utf16()), 0,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info;
    const bool known = GetFileInformationByHandle(file, &info);
    CloseHandle(file);
    if (!known)
        return std::nullopt;
    add(info.dwVolumeSerialNumber);
    add(info.nFileIndexHigh);
    add(info.nFileIndexLow);
#else
    // stat, not an open: closing a descriptor of the database would let go of the engine's locks.
    struct stat status;
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    add(status.st_dev);
    add(status.st_ino);
#endif
    return identity;
}

// A path with its folder resolved (links and "..", as the file system has them), for comparing
// names of files that may not be there yet.
QString resolvedPlace(const QString& path)
{
    const QFileInfo info(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return (folder.isEmpty() ? info.absolutePath() : folder) + u'/' + info.fileName();
}
} // namespace

bool Platform::sameFile(const QString& a, const QString& b)
{
    if (a.trimmed().isEmpty() || b.trimmed().isEmpty())
        return false;
    const std::optional<QByteArray> first = fileIdentity(a);
    return first && first == fileIdentity(b);
}

bool Platform::samePlace(const QString& a, const QString& b)
{
    if (a.trimmed().isEmpty() || b.trimmed().isEmpty())
        return false;
    if (sameFile(a, b))
        return true;
#ifdef _WIN32
    return resolvedPlace(a).compare(resolvedPlace(b), Qt::CaseInsensitive) == 0;
#else
    return resolvedPlace(a) == resolvedPlace(b);
#endif
}
