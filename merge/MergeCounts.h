#pragma once

#include "merge/WalkObserver.h"

#include <QStringList>

// The figures of one merge's walk, counted from its events (MergeCounter): the summary at the end
// of the work log, the window's closing box and the command's result show them.
struct MergeCounts {
    int persons = 0;         // person records read
    int skipped = 0;         // of them, not marked as outgoing
    int foundByNumber = 0;   // found by number and category code, names agreeing
    int foundAfterLatin = 0; // of them, only after the look-alike letters became Latin
    int foundByName = 0;     // found by name and confirmed by the user
    int created = 0;         // created with twelve month rows
    int monthLines = 0;      // month lines written (updated or inserted)
    // Month lines of which no value was read (none there, or none closed by its "="): nothing of
    // them written, so not among monthLines.
    int monthLinesWithoutValues = 0;
    int monthsKept = 0;      // month lines left out for the months to keep
    int experienceLines = 0; // experience periods written

    // The summary's lines, each beginning with "Итого:"; the month lines without values only
    // when there are any.
    QStringList summaryLines() const;

    friend bool operator==(const MergeCounts&, const MergeCounts&) = default;
};

// Counts the events of a walk into counts, as far as the walk gets.
class MergeCounter : public WalkObserver
{
public:
    explicit MergeCounter(MergeCounts& counts)
        : m_counts(counts)
    { }

    void recordRead(const PersonFields& record, bool outgoing) override;
    void personFound(qlonglong person, HowFound how) override;
    void monthKept(int month, const PackFormat::Fields& line) override;
    void monthLineRead(const MonthLine& line) override;
    void monthLineWritten() override;
    void periodWritten() override;

private:
    MergeCounts& m_counts;
    bool m_lineHasValues = false; // the month line read last
};
