#pragma once

#include "merge/WalkObserver.h"
#include "report/Reconciliation.h"

#include <QHash>
#include <QSet>

#include <array>
#include <optional>
#include <utility>

// Records what a walk does to the draft pack into a Reconciliation, from the walk's events: the
// month totals before and after it, each record with how its person was found, its months
// written and kept, its periods and the amounts it changed, the pack file's totals, and the
// persons of the draft pack that no record named. The rows' amounts before and after each line
// it has from PackRowIds, which keeps them in step with what the walk writes, or, with a trigger
// on the tables, which may write what it likes, reads them from the rows.
class ReconciliationRecorder : public WalkObserver
{
public:
    explicit ReconciliationRecorder(Reconciliation& reconciliation);

    bool readsRowAmounts() const override { return true; }
    void walkStarted(const Start& start) override;
    void recordRead(const PersonFields& record, bool outgoing) override;
    void personFound(qlonglong person, HowFound how) override;
    void monthKept(int month, const PackFormat::Fields& line) override;
    void monthLineRead(const MonthLine& line) override;
    void periodWritten() override;
    void recordEnded() override;
    void walkEnded() override;

private:
    Reconciliation& m_reconciliation;
    std::optional<Start> m_start;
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
