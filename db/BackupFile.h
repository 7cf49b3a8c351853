#pragma once

#include "core/OpenProblem.h"
#include "db/Connection.h"

#include <QList>
#include <QString>

// A backup copy of the outside program's database, read without being written: whether it is
// a sound database of the outside program's kind, which a restore may take, and what it holds.
class BackupFile
{
public:
    // A draft PU-3 pack of the copy, with its organisation and its persons.
    struct Pack {
        QString organization;
        QString name; // the pack's alias, its year and quarter
        int persons = 0;
        friend bool operator==(const Pack&, const Pack&) = default;
    };

    // Opens the file for reading only (Connection::connectForReading); a DatabaseFailure when the
    // engine cannot open it.
    explicit BackupFile(const QString& path);

    // Why a restore may not take the file: it is no database, is damaged, lacks a table or a
    // column that the tool reads, another program holds it, or the engine cannot read it.
    // Nothing when it is sound. Reads the whole file.
    Problem problem();
    // Its draft PU-3 packs, by organisation.
    QList<Pack> packs();
    // The encoding of its texts, as the engine names it ("UTF-8", "UTF-16le" …): a connection
    // takes a copy only in its own database's encoding.
    QString encoding();

private:
    Connection m_connection;
};
