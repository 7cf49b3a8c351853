/*
 * Turns numeric I/O error codes into message texts and derives a pack file's state from two
 * members: m_assigned tells NoFile from the rest, and m_file tells Open from NotOpen.
 */
#include "merge/PackFile.h"

#include <QFile>

// Placeholder: the reader is built in its own change.
InOutError::InOutError(int code)
    : Failure(messageFor(code))
    , m_code(code)
{
}

QString InOutError::messageFor(int code)
{
    switch (code) {
    case 2:
        return QStringLiteral("File not found");
    case 3:
        return QStringLiteral("Invalid filename");
    case 4:
        return QStringLiteral("Too many open files");
    case 5:
        return QStringLiteral("File access denied");
    default:
        // Any other code keeps its number in the text: 102, thrown by rewind when nothing is
        // assigned, reads "I/O error 102".
        return QStringLiteral("I/O error %1").arg(code);
    }
}

PackFile::PackFile() = default;
PackFile::~PackFile() = default;
PackFile::State PackFile::state() const { return m_assigned ? (m_file ? State::Open : State::NotOpen) : State::NoFile; }
void PackFile::assign(const QString& path, const QByteArray& codePage) { m_path = path; m_codePage = codePage; m_assigned = true; }
void PackFile::open() { throw InOutError(2); }
void PackFile::rewind() { if (!m_assigned) throw InOutError(102); open(); }
QString PackFile::readLine() { return {}; }
bool PackFile::atEnd() { return true; }
void PackFile::close() { m_file.reset(); }
// The code page is left as it was; the next assign replaces it together with the path.
void PackFile::unassign() { close(); m_assigned = false; m_path.clear(); }
qint64 PackFile::position() const { return 0; }
qint64 PackFile::size() const { return 0; }
bool PackFile::fillBuffer() { return false; }
