#pragma once

#include "core/Failure.h"
#include "core/OpenProblem.h"

#include <QHash>
#include <QString>
#include <QStringView>
#include <QVariant>
#include <QVariantList>

#include <array>
#include <functional>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
class Connection;
class DbList;

// A failure of the engine, with its primary result code, so that a caller can tell a file that
// another program holds or one that is no database from other failures.
class DatabaseFailure : public Failure
{
public:
    // A failure told in the user's words alone.
    DatabaseFailure(const QString& message, int code);
    // A failure of the engine in its own words, which are English: the message is the user's
    // sentence for the code, with what to do, and on the next line the engine's words, for
    // whoever helps the user.
    static DatabaseFailure ofEngine(int code, const QString& engineText);
    int code() const { return m_code; }
    // The user's sentence, without the engine's words; and the engine's words.
    const QString& sentence() const { return m_sentence; }
    const QString& engineText() const { return m_engineText; }
    // The failure as a problem of a file that is read, not written (a backup): held by another
    // program, no database, damaged, or unreadable with the engine's words.
    Problem problem() const;
    // The outside program holds the file (SQLITE_BUSY or SQLITE_LOCKED).
    bool busy() const;
    // The file is no database, a damaged one, or one without the outside program's tables.
    bool notADatabase() const;
    // The engine refused a statement as it stands: a table or a column it names is missing.
    bool statementRefused() const;

    // The message of a busy database: the engine's own one is English.
    static const QString BusyMessage;

private:
    DatabaseFailure(QString sentence, QString message, QString engineText, int code);

    QString m_sentence;
    QString m_engineText;
    int m_code;
};

// A prepared statement borrowed from the connection's cache. It is reset when it goes out of
// scope, so the engine's lock and the bindings never outlive the caller.
class Statement
{
public:
    Statement(Connection& connection, const QString& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void bind(const QVariantList& params);
    // One parameter (from 1), without the detour through QVariant, for statements run per line.
    void bind(int index, qlonglong value);
    void bind(int index, double value);
    void bind(int index, QStringView text);
    bool step(); // true while a row is there; a refused statement is a Failure
    void run();  // steps to the end, for a statement that returns no rows

    int columnCount() const;
    QString columnName(int column) const;
    QString declaredType(int column) const;
    QVariant value(int column) const;
    qlonglong integer(int column) const; // the column as an integer, as the engine converts it
    double real(int column) const;       // the column as a number, as the engine converts it

private:
    Connection& m_connection;
    sqlite3_stmt* m_stmt;
};

// The one connection to the outside program's SQLite file. Settings applied on connect, in
// this order: cache_size 10000, locking_mode exclusive, synchronous off, journal_mode delete,
// foreign_keys on, cache_spill off; no busy wait. Statements commit on their own unless a
// Transaction groups them, as a merge does. Failures carry the engine's own messages.
class Connection
{
public:
    Connection() = default;
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // The path as chosen; the same path changes nothing, another one closes the connection and
    // with it every list.
    void setFile(const QString& path);
    const QString& file() const { return m_file; }

    // Opens for reading and writing; no-op when open. A missing file is a failure: the tool never
    // creates a database.
    void connect();
    // Opens for reading only, as a backup is read, without any engine setting and without making
    // any file beside it: a file in write-ahead-log mode is read as it stands (immutable, without
    // its index file), and one whose log beside it holds pages is taken as held by another
    // program. A DatabaseFailure when the engine cannot open it.
    void connectForReading();
    // Opens for reading only, beside the outside program, as the check of a pack file reads the
    // database: no engine setting (the journal mode stays the file's), no lock kept between
    // statements, and a write-ahead log read as it stands, never copied into the file. The
    // engine may make the log's index beside such a file, as any reader of it does. A
    // DatabaseFailure when the file cannot be read, a journal left by a crashed writer
    // included, which only a writer may roll back.
    void connectReadOnly();
    bool isConnected() const { return m_db != nullptr; }
    // True between the start of a transaction and its end (see Transaction).
    bool inTransaction() const;
    // True when the file at the connection's path is no longer the one it holds open: deleted,
    // renamed, or another file moved into its place. Writes would then go where nobody reads
    // them. Always false where the engine cannot tell (Windows keeps an open file in place).
    bool fileMoved() const;
    // True when the file has been written by someone else since the connection noted it as its
    // own reads and writes left it: its size, its times or its header (with the change counter
    // that every writer moves on) are not what they were; on Windows, where the times of a file
    // held open cannot be trusted, its content. A file copied over the open one in
    // place keeps its name and identity, and the engine, which holds the file for itself, keeps
    // the pages it read before and never looks again: it would write from those pages into the
    // new content. False while nothing is noted.
    bool changedByOthers() const;
    // Notes the file as the connection's own work has left it; done when it connects and at the
    // end of every transaction.
    void noteFileState();
    void close();

    // One statement, committed when it completes.
    void execute(const QString& sql, const QVariantList& params = {});
    // The first column of the first row; a null value when there is no row.
    QVariant scalar(const QString& sql, const QVariantList& params = {});

    // The row id of the last row inserted on this connection.
    qlonglong lastInsertRowId() const;

    // Whether the file at path holds what this connection's file holds, page for page: a copy
    // made by backupTo of the file as it is, or the file it was restored from. The numbers of
    // the header that a copy renews (the change counter, the schema's cookie, the version that
    // wrote it) are left out. Read through the engine's own handle when connected, which keeps
    // its locks; by name otherwise. False when either cannot be read.
    bool holdsSameAs(const QString& path) const;

    // Copies the database as the engine reads it into a new database file at path, which must
    // be empty or missing: the copy holds what a reader sees (a writer's journal left behind
    // by a crash is rolled back first), never half-written pages, and is read back as the disk
    // holds it (its header, its page size and count of pages) before it is taken for whole.
    // interrupted, when given, is asked every few megabytes: true stops the copy and gives false,
    // the file at path then incomplete. A DatabaseFailure when the file cannot be read as a
    // database or the copy not written (in the system's words when it gave a reason: no room,
    // no access); a Failure when the copy is not whole. The caller
    // compares the file's state (changedByOthers) before and after: another program that
    // writes the file in place meanwhile (a copy over it) does not go through the engine.
    bool backupTo(const QString& path, const std::function<bool()>& interrupted = {});
    // Copies the database file at path, page by page, into this connection's file: the whole
    // file as the engine reads it, in one write transaction, so that a failure (a full disk, a
    // killed process) leaves the file as it was. Check the file first: it is taken as it is.
    // A DatabaseFailure when it fails; BackupBusyMessage when another program holds the file
    // at path.
    void restoreFrom(const QString& path);
    static const QString BackupBusyMessage;

    [[noreturn]] void raiseEngineError() const;

    // The version of the database engine the program runs with.
    static QString engineVersion();

private:
    friend class Statement;
    friend class DbList;
    sqlite3_stmt* prepared(const QString& sql);
    QByteArray fileState() const;
    void attach(DbList* list) { m_lists.push_back(list); }
    void detach(DbList* list);

    QString m_file;
    sqlite3* m_db = nullptr;
    QByteArray m_notedState;
    QHash<QString, sqlite3_stmt*> m_cache;
    // The statements asked for last, with their texts held: a text that is the very string
    // asked for before (the same characters in memory, kept alive by the copy here, so
    // unchanged) finds its statement without hashing it. The merge asks for a few statements,
    // each held in a string of its own, hundreds of thousands of times.
    struct Recent {
        QString sql;
        sqlite3_stmt* stmt = nullptr;
    };
    std::array<Recent, 8> m_recent;
    size_t m_nextRecent = 0;
    std::vector<DbList*> m_lists;
};
