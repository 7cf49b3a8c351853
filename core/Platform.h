#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The few services of the operating system that the program needs, in one place, so that the
// rest of the code reads the same on Windows and elsewhere. Opening a document or web address
// with its associated program needs Qt GUI and is the window's (gui/WindowDialogs.cpp).
#include <cstdio>

namespace Platform {

// Whether a standard stream is a terminal (a console on Windows), so that the command may ask
// on it or keep a progress line there.
bool isTerminal(std::FILE* stream);

// The user's application-data folder: APPDATA where it is set; elsewhere than on Windows,
// when it is not set or empty, $XDG_CONFIG_HOME or ~/.config. Empty on Windows without APPDATA.
QString appDataFolder();

// folder + native separator + name, joined as they stand.
QString joinPath(const QString& folder, const QString& name);

// The folder part of a path, up to and including its last separator (backslash, slash or
// colon on Windows; slash elsewhere), and the name part after it. A path without a separator
// has an empty folder part and is all name.
QString folderPart(const QString& path);
QString namePart(const QString& path);
// Whether two paths name one file that is there, whatever names they give it: another spelling,
// a symbolic link or a hard link to it.
bool sameFile(const QString& a, const QString& b);
// Whether two paths name one file, there or not yet: one file that is there, or one name in one
// folder (the folders resolved; Windows compares names without regard to case).
bool samePlace(const QString& a, const QString& b);

// Copies a file to a new file with the same permissions. A target that exists is never
// replaced, not even by a file that appears there while the copy runs; a failed copy leaves
// nothing behind.
enum class CopyResult { Copied, TargetExists, Failed };
CopyResult copyToNewFile(const QString& from, const QString& to);
// Gives a file the permissions of another one (on Windows: read-only or not); false when it could
// not.
bool copyPermissions(const QString& from, const QString& to);
// Gives a file a new name in the same folder, never over a file that has that name already:
// TargetExists then, and the file keeps its old name.
CopyResult moveToNewFile(const QString& from, const QString& to);

// Makes the folder entry of a file that was just made or renamed durable, so that a power cut
// cannot take the file's name back after its content was synced (on Linux the folder itself is
// synced; Windows' file systems log their folder changes themselves). False when it could not.
bool syncFolderOf(const QString& filePath);

// The reason that a C library's error code (errno) gives, as the user reads it after a Russian
// sentence ("Не удалось сохранить файл …: на диске нет места"): Russian words for the codes that
// files, folders and streams commonly meet, the system's own words for any other. Without a
// point at the end. Every message that names a system's error code words it here.
QString errorText(int code);
// The system's own words for a C library's error code (strerror), without a point at the end,
// for whoever helps the user: "No space left on device".
QString systemErrorText(int code);

// The reason for the error code the system gave last: errorText(errno); on Windows the words of
// the system for GetLastError, in the user's language.
QString lastErrorText();
// The same for a code that the system gave another library (the database engine's
// sqlite3_system_errno): errno's, or on Windows GetLastError's. Empty for 0.
QString systemCodeText(int code);

// Writes bytes into the file at path whole or not at all: into a new file beside it, which is
// synced to the disk and then takes the file's place, its folder entry synced too. An existing
// file keeps its permissions; a file marked read-only is not replaced. A failure leaves the file
// as it was and no new file behind, and tells at which step it failed and why, in the system's
// words.
struct SaveResult {
    enum class Step { Saved, NotCreated, NotWritten };
    Step step = Step::Saved;
    QString reason;     // as lastErrorText words it
    QString systemText; // the system's own words for it
    bool saved() const { return step == Step::Saved; }
};
SaveResult saveWhole(const QString& path, const QByteArray& bytes);

// Reads the whole file at path. A pipe is opened without waiting for a program to write into it
// (it may never come). When it could not be read, why, as lastErrorText words it, and in the
// system's own words.
struct ReadResult {
    bool read = false;
    bool opened = false; // when it was not read: whether it failed after it was opened
    QByteArray bytes;
    QString reason;
    QString systemText;
};
ReadResult readWhole(const QString& path);

// What the file system tells of a file without opening it (an open and close of another handle
// would let go of the locks that the database engine holds on it): its identity, size and
// times (on Windows its size), as one value to compare with a later one. Empty when there is no
// such file.
QByteArray fileStamp(const QString& path);

// The name of the system's ANSI code page for QStringDecoder: on Windows "UTF-8" where the
// system's ANSI code page is UTF-8 (an option of Windows 10 and later), else "Locale", Qt's
// converter for the ANSI code page; elsewhere "windows-1251", which holds the Cyrillic key
// words of the pack format.
QByteArray ansiCodePage();

// The path of an existing file or folder as the C library's narrow file functions take it (a
// library that opens files by char paths): its own bytes elsewhere; on Windows in the ANSI code
// page, or where a character has no place there, through the short names of the file system.
// Empty when it has no such form.
QByteArray narrowPath(const QString& path);

// Text in the encoding that name gives (as an XML declaration names it: "windows-1251",
// "cp866", "koi8-r" ...), by Qt's converter where it has one for the name, else by the
// system's: Windows' code pages, iconv elsewhere. Nothing when neither knows the name or the
// bytes are not text in that encoding.
std::optional<QString> decodeText(const QByteArray& bytes, const QByteArray& name);

} // namespace Platform
