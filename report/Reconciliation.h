#pragma once

#include "pack/MonthAmounts.h"
#include "merge/HowFound.h"

#include <QDateTime>
#include <QList>
#include <QString>

// What a merge did to the draft pack, for the accountant to check it against the payroll: the
// month totals of the amounts before and after the merge and in the pack file, and a row for
// each outgoing record of the pack file. The merge fills it inside its transaction, so that a
// trial run gives what the real run would. It is data: the tables lay it out for the window
// and the files (report/ReconciliationTables.h).
class Reconciliation
{
public:
    // The old and the new values of a month row whose values the merge changed.
    struct MonthChange {
        int month = 0;
        Amounts before{};
        Amounts after{};
    };
    // One outgoing record of the pack file (or one skipped as not outgoing).
    struct Person {
        QString insuranceNumber;
        QString name; // last, first and middle name
        QString categoryCode;
        HowFound found = HowFound::Skipped;
        QList<int> monthsWritten;
        QList<int> monthsKept;
        int experienceWritten = 0;
        QList<MonthChange> changes;
    };
    // A person of the draft pack that no record of the pack file named.
    struct Untouched {
        QString insuranceNumber;
        QString name;
    };

    bool trial = false;
    bool replacesExperience = false; // the periods written replaced the person's periods
    // What it is of: the database written, the organisation and its draft pack, the pack file
    // read, and when.
    QString databasePath;
    QString organization;
    QString packageName;
    QString packPath;
    QDateTime madeAt;
    MonthAmounts before{};
    MonthAmounts after{};
    MonthAmounts pack{}; // the month lines of every outgoing record, kept months included
    // How the merge moved the draft's totals by its own account: what each month row it wrote
    // holds now less what it held before.
    MonthAmounts moved{};
    QList<Person> persons;
    // The draft pack's persons that no record of the pack file names; and those that only
    // records not marked as outgoing name, which the merge skipped.
    QList<Untouched> untouched;
    QList<Untouched> notOutgoing;

    // One line of the month totals: month 0 to 11, or 12 for the year; amount a.
    struct TotalsLine {
        double before = 0;
        double after = 0;
        double pack = 0;
    };
    TotalsLine totalsLine(int month, int a) const;

    // Persons by how they were found.
    int count(HowFound found) const;

    // What the reconciliation is of, label and value, as the files head it: the database, the
    // organisation, the draft pack, the pack file, the time, and a trial run when it was one.
    QList<std::pair<QString, QString>> headerLines() const;
};
