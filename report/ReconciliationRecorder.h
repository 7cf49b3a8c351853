#pragma once

#include "merge/WalkObserver.h"
#include "report/Reconciliation.h"

#include <QHash>
#include <QSet>

#include <array>
#include <deque>
#include <optional>
#include <utility>

// Records what a walk does to the draft pack into a Reconciliation, from the walk's events: the
// month totals before and after it, each record with how its person was found, its months
// written and kept, its periods and the amounts it changed, the pack file's totals, and the
// persons of the draft pack that no record named. It owns the amounts: those of the draft
// pack's rows as the walk found them, read with their ids, and kept in step with what the walk
// writes; with a trigger on the tables, which may write what it likes, they are read from the
// rows instead, before and after.
class ReconciliationRecorder : public WalkObserver
{
public:
    explicit ReconciliationRecorder(Reconciliation& reconciliation);

    bool readsRowAmounts() const override { return true; }
    void rowRead(qlonglong person, qsizetype place, int month, const Amounts& amounts) override;
    void walkStarted(const Start& start) override;
    void recordRead(const PersonFields& record, bool outgoing) override;
    void personFound(HowFound how) override;
    void monthKept(int month, const PackFormat::Fields& line) override;
    void monthLineRead(const MonthLine& line) override;
    void periodWritten() override;
    void recordEnded() override;
    void walkEnded() override;

private:
    // The amounts of a person's month as its (first) row holds them now: as kept, or read.
    Amounts storedAmounts(qlonglong person, int month);
    struct PersonAmounts;
    // The amounts kept of the person at a place of the rows' ids, made empty the first time.
    PersonAmounts& amountsAt(qsizetype place);

    Reconciliation& m_reconciliation;
    std::optional<Start> m_start;
    // The amounts of each person's months, as the first row of the month holds them, while they
    // are known without reading (no trigger); the totals of the rows as the walk found them.
    struct PersonAmounts {
        std::array<Amounts, 12> months{};
        quint16 read = 0; // bit m - 1: a row of month m was read
    };
    std::deque<PersonAmounts> m_amounts; // by the person's place in the rows' ids
    MonthAmounts m_foundTotals{};
    bool m_severalRowsInAMonth = false;
    // The record's months as they were before its first line of the month and as its lines
    // leave them, and whose months they are.
    std::array<std::optional<Reconciliation::MonthChange>, 12> m_changes;
    qlonglong m_changedPerson = 0;
    // The draft pack's persons as the walk found them, by id; those the records found; the
    // personal numbers of the outgoing records and of the skipped ones; the current record's.
    QList<std::pair<qlonglong, Reconciliation::Untouched>> m_draftPersons;
    QSet<qlonglong> m_named;
    QSet<QString> m_outgoingNumbers;
    QSet<QString> m_skippedNumbers;
    QString m_recordNumber;
};
