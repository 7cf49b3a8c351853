#include "support/OtherProgram.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

#ifdef _WIN32

OtherProgram::OtherProgram(const QString& path)
    : m_path(path)
{ }

OtherProgram::~OtherProgram()
{
    letGo();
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
    , m_fd(::open(QFile::encodeName(path).constData(), O_RDWR))
{ }

OtherProgram::~OtherProgram()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool OtherProgram::openForWriting()
{
    return m_fd >= 0 && ::flock(m_fd, LOCK_EX | LOCK_NB) == 0;
}

bool OtherProgram::openForReading()
{
    return m_fd >= 0 && ::flock(m_fd, LOCK_SH | LOCK_NB) == 0;
}

void OtherProgram::letGo()
{
    if (m_fd >= 0)
        ::flock(m_fd, LOCK_UN);
}

#endif
