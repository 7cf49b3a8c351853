#pragma once

#include <QString>

#include <optional>

class QIODevice;

// The outside program's settings file dpu.cfg (XML), of which only the database path is read:
// the document element, its first child "preferences", that one's first child
// "dpu.datasource.sqliteFilePth", and its text, which must be one text node or one
// character-data section and is taken as it stands. Nothing when the file names no such
// element. A file that cannot be read, is not well-formed or declares an outside entity is a
// Failure that names path.
std::optional<QString> readConfiguredPath(const QString& path);
// The same from a device that is open for reading; path only names it in a failure.
std::optional<QString> readConfiguredPath(QIODevice& device, const QString& path);
