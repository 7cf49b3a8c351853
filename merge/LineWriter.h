#pragma once

#include "core/ExperienceMode.h"
#include "pack/MonthAmounts.h"
#include "pack/PackFormat.h"
#include "pack/PersonFields.h"

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

class Database;
class Failure;
class PackRowIds;
class Statement;
class WalkObserver;
class WorkLog;

// Writes the month and experience lines of a pack record into the rows of the record's person,
// whom the walk names: month rows in third_pu_payments, periods in third_pu_experience. It alone
// writes month rows, a new person's twelve included. Rows are addressed through PackRowIds,
// which it keeps up to date.
class LineWriter
{
public:
    // What the lines do is told to observer: months kept, month lines read and written,
    // periods written, the record's end.
    LineWriter(Database& database, PackRowIds& rows, WorkLog& log, WalkObserver& observer,
               int monthsToKeep, ExperienceMode experienceMode);

    // The record whose lines follow, named in the failures of its lines, and its person, found
    // or created.
    void setRecord(const PersonFields& record, qlonglong person)
    {
        m_record = record;
        m_person = person;
    }
    // In replace mode, deletes the person's experience periods.
    void clearExperience();
    // Updates or inserts the month row of a month line, line lineNumber of the pack file; months
    // 1 to monthsToKeep of a person who was already in the pack stay as they are. A month that
    // is no whole number or lies outside 1 to 12, or an amount that is no number, is a Failure
    // that names the line, the record and the text as the file holds it.
    void applyAccrualLine(QStringView line, int lineNumber);
    // Adds the period of an experience line whose two dates have ten characters.
    void applyExperienceLine(QStringView line);

    // The current record has just created the person id, whose row is complete: its twelve
    // month rows are the writer's, and none of its months is kept. When rows are looked up at
    // each line (a trigger on the tables), they are added here, at once and empty, and the
    // month lines update them: a trigger sees them come with the person, before anything else
    // of the merge, as what it does may depend on it. Otherwise finishRecord adds them, once,
    // with the values the month lines would have updated them with: the same rows, in the same
    // order, with the same ids, in one statement each instead of two. PackRowIds says which.
    void startNewPerson(qlonglong id);
    // The record's lines are all read: tells the observer so, then adds the month rows held for
    // a person created by it.
    void finishRecord();

    // The values of a month line that are written, in the order of the statements' columns:
    // the min wage code, then the amounts. A value left out leaves its column alone.
    static constexpr int ValueCount = 1 + AmountCount;

private:
    // The values a month line writes; a value left out leaves its column alone.
    struct MonthValues {
        unsigned present = 0; // bit v: value v of ValueColumns is there
        QString minWage;
        std::array<double, ValueCount> amounts{};
    };
    int bindValues(Statement& statement, int index, const MonthValues& values, qlonglong id) const;
    // Adds the month row of a new person that no month line has written.
    void addEmptyMonth(qlonglong person, int month);
    Failure badValue(int lineNumber, const QString& what) const;
    const QString& updateSql(unsigned present);
    const QString& insertSql(unsigned present);

    Database& m_db;
    PackRowIds& m_rows;
    WorkLog& m_log;
    WalkObserver& m_observer;
    int m_monthsToKeep;
    ExperienceMode m_experienceMode;
    // The statements for each set of present values, made when first needed.
    std::array<QString, 1 << ValueCount> m_updateSql;
    std::array<QString, 1 << ValueCount> m_insertSql;
    PersonFields m_record;
    qlonglong m_person = 0;
    // The person created by the current record, and, unless rows are looked up, the values of
    // its month lines so far, which finishRecord writes (nothing for a month without a line).
    std::optional<qlonglong> m_newPerson;
    std::array<std::optional<MonthValues>, 12> m_newMonths;
};
