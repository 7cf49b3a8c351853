#pragma once

#include "core/ExperienceMode.h"
#include "merge/PersonFields.h"

#include <QString>
#include <QStringView>

class Database;
class WorkLog;
struct MergeCounts;

// Writes the month and experience lines of a pack record into the rows of the current person
// of PersonList: month rows in third_pu_payments, periods in third_pu_experience.
class LineWriter
{
public:
    LineWriter(Database& database, WorkLog& log, int monthsToKeep, ExperienceMode experienceMode);
    // Where the lines written and kept are counted; nowhere when none is given.
    void setCounts(MergeCounts* counts) { m_counts = counts; }

    // In replace mode, deletes the current person's experience periods.
    void ClearExperience();
    // Updates or inserts the month row of a month line; months 1 to monthsToKeep of a person
    // who was already in the pack stay as they are.
    void ApplyAccrualLine(QStringView line, PersonState state);
    // Adds the period of an experience line whose two dates have ten characters.
    void ApplyExperienceLine(QStringView line);

    // A whole number as the month field holds it: blanks in front, an optional sign, digits.
    // Anything else is a Failure "'<text>' is not a valid integer value".
    static int readMonth(const QString& text);
    // An amount: an optional minus sign, digits with at most one decimal point, blanks around.
    // Anything else is a Failure that names the text.
    static double readAmount(const QString& text);
    // The first comma, and only the first, becomes a point.
    static QString withDecimalPoint(QString amount);

private:
    qlonglong personId() const;

    Database& m_db;
    WorkLog& m_log;
    int m_monthsToKeep;
    ExperienceMode m_experienceMode;
    MergeCounts* m_counts = nullptr;
};
