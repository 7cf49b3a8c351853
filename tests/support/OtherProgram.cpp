#include "support/OtherProgram.h"

#include <QFile>

#include <sqlite3.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

QString OtherProgram::exec(const char* sql)
{
    if (!m_db && sqlite3_open(m_path.toUtf8().constData(), &m_db) != SQLITE_OK)
        return QString::fromUtf8(sqlite3_errmsg(m_db));
    char* error = nullptr;
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, &error);
    const QString message = rc == SQLITE_OK ? QString() : QString::fromUtf8(error);
    sqlite3_free(error);
    return message;
}

#ifdef _WIN32

OtherProgram::OtherProgram(const QString& path)
    : m_path(path)
{ }

OtherProgram::~OtherProgram()
{
    letGo();
    sqlite3_close(m_db);
}

namespace {
HANDLE openShared(const QString& path, DWORD access)
{
    const HANDLE handle = CreateFileW(reinterpret_cast<LPCWSTR>(path.utf16()), access,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                      nullptr);
    return handle == INVALID_HANDLE_VALUE ? nullptr : handle;
}
} // namespace

bool OtherProgram::openForWriting()
{
    letGo();
    m_handle = openShared(m_path, GENERIC_READ | GENERIC_WRITE);
    return m_handle != nullptr;
}

bool OtherProgram::openForReading()
{
    letGo();
    m_handle = openShared(m_path, GENERIC_READ);
    return m_handle != nullptr;
}

void OtherProgram::letGo()
{
    if (m_handle)
        CloseHandle(m_handle);
    m_handle = nullptr;
}

#else

OtherProgram::OtherProgram(const QString& path)
    : m_path(path)
{ }

OtherProgram::~OtherProgram()
{
    if (m_fd >= 0)
        ::close(m_fd);
    sqlite3_close(m_db);
}

bool OtherProgram::open()
{
    if (m_fd < 0)
        m_fd = ::open(QFile::encodeName(m_path).constData(), O_RDWR);
    return m_fd >= 0;
}

bool OtherProgram::openForWriting()
{
    return open() && ::flock(m_fd, LOCK_EX | LOCK_NB) == 0;
}

bool OtherProgram::openForReading()
{
    return open() && ::flock(m_fd, LOCK_SH | LOCK_NB) == 0;
}

void OtherProgram::letGo()
{
    if (m_fd >= 0)
        ::flock(m_fd, LOCK_UN);
}

#endif
