#pragma once

#include "check/PackCheck.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <functional>
#include <optional>

class Connection;
class Database;

// Reads a pack file once, with the reader and the value rules of the merge, and lists every
// problem of it at once (check/PackCheck.h): the header, months and amounts the merge could not
// read, doubtful personal numbers, persons and months twice, experience lines the merge skips,
// records without months, texts and amounts longer than the outside program's columns hold.
// Given a database with its current organisation and draft pack, also
// what the merge stops on there (no persons in the draft pack, no payer number), the payer
// number, how the merge would find each record's person (the question it would ask
// included), names that differ from the draft's, and the draft's persons that no record names.
// It writes nothing, anywhere, and moves no list's current row.
class PackChecker
{
public:
    struct Settings {
        // The months the merge would keep of the persons already in the draft pack; nothing
        // when not given.
        std::optional<int> monthsToKeep;
        // The database chosen, its organisation and draft pack current; nullptr without one.
        // Its lists may be closed or empty, which stops the merge. Read only.
        const Database* database = nullptr;
        // The file's name as the check names it (the path chosen).
        QString databasePath;
        // The declared types of the columns that the merge writes texts and amounts into, by
        // "table.column" in small letters, whose bounds the check holds the values to: varchar(N),
        // decimal(P,S). Those of the outside program's schema as documented until a database tells
        // its own.
        QHash<QString, QString> declaredTypes = documentedTypes();
    };
    // The declared types of docs/schema.md, for a check without a database.
    static QHash<QString, QString> documentedTypes();
    // The declared types of the columns of the tables that the merge writes, as the database
    // declares them (read only).
    static QHash<QString, QString> declaredTypes(Connection& connection);
    // Bytes of the file read so far, and its size.
    using Progress = std::function<void(qint64 done, qint64 total)>;

    explicit PackChecker(Settings settings);

    // Checks the file at path, read in codePage through a pack file reader of its own, shared
    // for reading only as the merge's. A file that cannot be read raises the InOutError that
    // the merge would. Progress is reported now and then.
    PackCheck check(const QString& path, const QByteArray& codePage,
                    const Progress& progress = {}) const;

private:
    Settings m_settings;
};
