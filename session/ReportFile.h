#pragma once

#include "check/PackCheck.h"
#include "report/Reconciliation.h"

#include <QByteArray>
#include <QString>

// The reconciliation's file for a spreadsheet, which replaces whatever file has its name: never
// one of the files of a merge, whose loss the user could not undo. The window and the command
// check and write it here alike.
namespace ReportFile {

// Why the report may not be written at path, as the words that follow "файл сверки не может
// быть ": the database, its journal or other files of the engine (-journal, -wal, -shm), one of
// its backups (any name of their pattern beside it, made yet or not), the pack file, or the work
// log's file. Empty when it may.
QString whyNot(const QString& path, const QString& databasePath, const QString& packPath);
// Which of the database's own files path names, in the same words: "файлом базы данных" (the
// database itself, by any name, a link too), "служебным файлом базы данных" (-journal, -wal,
// -shm) or "резервной копией базы данных" (any name of the backups' pattern beside it, made yet
// or not, or a link to one of them). Empty when none, or when databasePath is empty. The merge
// refuses such a pack file with these words too.
QString whichDatabaseFile(const QString& path, const QString& databasePath);

// Whether the file at path is to be a workbook for Excel (.xlsx) rather than a file of
// separated values (.csv, or any other name).
bool isWorkbook(const QString& path);

// What a save came to.
struct Saved {
    // What went wrong, a sentence that names the file; empty when it was written. The file is as
    // it was then.
    QString failure;
    // Whether the name itself may not be written (whyNot, of the file or of the separated values
    // beside it): another name is what to do.
    bool refused = false;
    // When written: what the user is to be told of what the workbook could not hold as it
    // stands (a table that went on over further sheets, texts cut), a sentence a line, the first
    // naming the file; empty when it holds everything as it stands.
    QString notice;
    // The separated values written beside a workbook whose texts had to be cut, with the whole
    // texts; empty when none was.
    QString besidePath;
    bool written() const { return failure.isEmpty(); }
};

// The separated values beside a workbook: the same name, ".csv".
QString besidePath(const QString& workbookPath);

// Checks path once more against the files of the reconciliation's merge, since files may have
// appeared since, and writes the reconciliation to it whole, on the disk before it returns: a
// workbook or the separated values, by its name. A workbook whose texts must be cut to what a
// cell holds has the separated values written beside it (besidePath, checked as path is) before
// it is written itself.
Saved save(const QString& path, const Reconciliation& reconciliation);
// The same for the findings of a check of the pack file.
Saved save(const QString& path, const PackCheck& check);

} // namespace ReportFile
