#pragma once

#include "core/ExperienceMode.h"
#include "merge/PersonFields.h"

#include <QString>
#include <QStringView>

#include <array>

class Database;
class PackRowIds;
class WorkLog;
struct MergeCounts;

// Writes the month and experience lines of a pack record into the rows of the current person
// of persons: month rows in third_pu_payments, periods in third_pu_experience. Rows are
// addressed by the ids that PackRowIds keeps, which it keeps up to date.
class LineWriter
{
public:
    LineWriter(Database& database, PackRowIds& rows, WorkLog& log, int monthsToKeep,
               ExperienceMode experienceMode);
    // Where the lines written and kept are counted; nowhere when none is given.
    void setCounts(MergeCounts* counts) { m_counts = counts; }

    // In replace mode, deletes the current person's experience periods.
    void clearExperience();
    // Updates or inserts the month row of a month line; months 1 to monthsToKeep of a person
    // who was already in the pack stay as they are. A month outside 1 to 12 is a Failure.
    void applyAccrualLine(QStringView line, PersonState state);
    // Adds the period of an experience line whose two dates have ten characters.
    void applyExperienceLine(QStringView line);

    // A whole number as the month field holds it: blanks in front, an optional sign, digits.
    // Anything else is a Failure "'<text>' is not a valid integer value".
    static int readMonth(QStringView text);
    // An amount: an optional minus sign, digits with at most one decimal point, blanks around.
    // Anything else is a Failure that names the text.
    static double readAmount(QStringView text);
    // The first comma, and only the first, becomes a point.
    static QString withDecimalPoint(QString amount);

    // The values of a month line that are written, in the order of the statements' columns:
    // the min wage code, then the seven amounts. A value left out leaves its column alone.
    static constexpr int ValueCount = 8;

private:
    // readAmount's rule on a field as it stands, its first comma taken for a point when
    // commaIsPoint; false when the text is no amount.
    static bool parseAmount(QStringView text, bool commaIsPoint, double& value);
    qlonglong personId() const;
    const QString& updateSql(unsigned present);
    const QString& insertSql(unsigned present);

    Database& m_db;
    PackRowIds& m_rows;
    WorkLog& m_log;
    int m_monthsToKeep;
    ExperienceMode m_experienceMode;
    int m_idColumn;
    // The statements for each set of present values, made when first needed.
    std::array<QString, 1 << ValueCount> m_updateSql;
    std::array<QString, 1 << ValueCount> m_insertSql;
    MergeCounts* m_counts = nullptr;
};
