#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

// One thing that the check of a pack file found: where it stands, whose record it is in, and
// what is wrong with it and what the merge would do with it.
struct PackFinding {
    // An error stops the merge there; a warning lets it go on, but probably not as meant; a
    // note tells what the merge would do (with a database: how a record's person is found).
    enum class Severity { Error, Warning, Note };

    Severity severity = Severity::Warning;
    int line = 0;            // the file's line, counted as the merge counts them; 0 for none
    QString insuranceNumber; // the record's personal number, trimmed; empty when none
    QString name;            // the record's last, first and middle name, trimmed
    QString text;            // a sentence: what is wrong, what the merge would do

    // "ошибка", "предупреждение", "сведения".
    static QString severityText(Severity severity);
    // "Строка N (сотрудник …): text", as the merge names a line of the pack file; "Черновая
    // пачка (сотрудник …): text" for a finding of no line.
    QString lineText() const;
};

// What the check of a pack file found, in the order of the file's lines, the draft pack's
// persons that no record names last; and what it was a check of. The window's grid, the
// command's lines and JSON, and the report's file all read it; its table is
// report/FindingsTable.h.
struct PackCheck {
    QString packPath;
    // With a database: the file, the organisation and the draft pack; empty without one.
    QString databasePath;
    QString organization;
    QString packageName;
    std::optional<int> monthsToKeep; // nothing when not given
    QDateTime madeAt;

    QList<PackFinding> findings;
    int records = 0;  // person records
    int outgoing = 0; // of them marked "И", the ones the merge takes
    // With a database, how the merge would find the persons of the outgoing records.
    struct Ways {
        int byNumber = 0;
        int afterLatin = 0;
        int byName = 0; // found by name: the merge asks
        int created = 0;
    };
    std::optional<Ways> ways;

    int count(PackFinding::Severity severity) const;
    bool hasErrors() const { return count(PackFinding::Severity::Error) > 0; }
    // "2 ошибки, 1 предупреждение, 5 сведений", or "Ошибок и предупреждений нет".
    QString countsText() const;
    // The lines that close the command's list: the counts, the records and, with a database,
    // how their persons would be found.
    QStringList summaryLines() const;

    // What the check is of, as labels and values: the pack file, the database, the
    // organisation, the draft pack, the months kept, the time.
    QList<std::pair<QString, QString>> headerLines() const;
};
