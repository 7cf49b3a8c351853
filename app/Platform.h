#pragma once

#include <QByteArray>
#include <QString>

// The few services of the operating system that the program needs, in one place, so that the
// rest of the code reads the same on Windows and elsewhere.
namespace Platform {

// The user's application-data folder: APPDATA where it is set; elsewhere than on Windows,
// when it is not set, $XDG_CONFIG_HOME or ~/.config. Empty on Windows without APPDATA.
QString appDataFolder();

// folder + native separator + name.
QString joinPath(const QString& folder, const QString& name);

// The folder part of a path, up to and including its last separator (backslash, slash or
// colon on Windows; slash elsewhere), and the name part after it.
QString folderPart(const QString& path);
QString namePart(const QString& path);

// Copies a file, replacing the target. False when the copy failed.
bool copyFileReplacing(const QString& from, const QString& to);

// The name of the system's ANSI code page for QStringDecoder/QStringEncoder: the system's on
// Windows, "windows-1251" elsewhere (it holds the Cyrillic key words of the pack format).
QByteArray ansiCodePage();

} // namespace Platform
