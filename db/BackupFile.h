#pragma once

#include "core/OpenProblem.h"
#include "db/Connection.h"

#include <QList>
#include <QString>

#include <optional>

// An organisation of a database, with its payer numbers as they stand (either may be empty).
struct Payer {
    QString name;
    QString taxNumber;
    QString fundNumber;
    // "ООО «Ромашка» (УНП 190000001)": its name and its numbers, as a question names it.
    QString text() const;
    friend bool operator==(const Payer&, const Payer&) = default;
};
// The organisations of the database open on connection, in the engine's order.
QList<Payer> payersOf(Connection& connection);
// Whether two lists of organisations have a payer number in common (blank numbers count as
// none); nothing when either has none at all, which tells nothing.
std::optional<bool> sharePayerNumber(const QList<Payer>& a, const QList<Payer>& b);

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
    // Its organisations.
    QList<Payer> payers() { return payersOf(m_connection); }
    // The encoding of its texts, as the engine names it ("UTF-8", "UTF-16le" …): a connection
    // takes a copy only in its own database's encoding.
    QString encoding();

private:
    Connection m_connection;
};
