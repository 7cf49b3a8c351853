#include "core/Platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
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
        == 0)
        return CopyResult::Copied;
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
    return CopyResult::Copied;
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
    // (all of them for root) to the owner's.
    struct stat status;
    return ::stat(QFile::encodeName(from).constData(), &status) == 0
        && ::chmod(QFile::encodeName(to).constData(), status.st_mode & 07777) == 0;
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
        return CopyResult::Copied;
    }
    if (errno == EEXIST)
        return CopyResult::TargetExists;
    // A file system without hard links: the name is checked, then taken by a rename.
    if (QFileInfo::exists(to))
        return CopyResult::TargetExists;
    return ::rename(source.constData(), target.constData()) == 0 ? CopyResult::Copied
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
    const iconv_t converter = iconv_open("UTF-8", name.constData());
    if (converter == iconv_t(-1))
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

bool Platform::sameFile(const QString& a, const QString& b)
{
    const QString first = QFileInfo(a).canonicalFilePath();
    if (first.isEmpty())
        return false;
#ifdef _WIN32
    return first.compare(QFileInfo(b).canonicalFilePath(), Qt::CaseInsensitive) == 0;
#else
    return first == QFileInfo(b).canonicalFilePath();
#endif
}
