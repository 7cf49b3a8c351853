#pragma once

// Opening a document or web address with the program associated with it. Header-only, since
// it needs Qt GUI, which only the window links: the core and the command stay without it.

#include <QDesktopServices>
#include <QFileInfo>
#include <QString>
#include <QUrl>

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#endif

namespace Platform {

// The default action of the shell, shown maximised where the system has such a choice. The
// result is not examined: a missing document or a failed start is nobody's business here.
inline void openWithShell(const QString& target, void* ownerWindow = nullptr)
{
#ifdef _WIN32
    ShellExecuteW(static_cast<HWND>(ownerWindow), nullptr,
                  reinterpret_cast<LPCWSTR>(target.utf16()), nullptr, nullptr,
                  SW_SHOWMAXIMIZED);
#else
    Q_UNUSED(ownerWindow);
    const QUrl url = target.contains(QStringLiteral("://"))
                         ? QUrl(target)
                         : QUrl::fromLocalFile(QFileInfo(target).absoluteFilePath());
    QDesktopServices::openUrl(url);
#endif
}

} // namespace Platform
