#include "core/Platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef _WIN32
#include <windows.h>
#else
#include <cstdio>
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
}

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

bool Platform::copyFileReplacing(const QString& from, const QString& to)
{
#ifdef _WIN32
    return CopyFileW(reinterpret_cast<LPCWSTR>(from.utf16()),
                     reinterpret_cast<LPCWSTR>(to.utf16()), FALSE);
#else
    if (!QFileInfo(from).isFile())
        return false;
    // Copy beside the target first and move it into place in one step, so that a failed copy
    // never destroys an older backup of the same name.
    const QString partial = to + QStringLiteral(".part");
    QFile::remove(partial);
    if (!QFile::copy(from, partial)) {
        QFile::remove(partial);
        return false;
    }
    if (std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(to).constData())
        != 0) {
        QFile::remove(partial);
        return false;
    }
    return true;
#endif
}

QByteArray Platform::ansiCodePage()
{
#ifdef _WIN32
    return "Locale";
#else
    return "windows-1251";
#endif
}
