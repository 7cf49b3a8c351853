#pragma once

#include "core/ExperienceMode.h"
#include "pack/MonthAmounts.h"
#include "pack/PackFormat.h"
#include "pack/PersonFields.h"
#include "merge/HowFound.h"

#include <QList>

#include <initializer_list>

class DbList;
class PackRowIds;

// What the walk of a pack tells as it goes, each event where its outcome is decided, whatever
// listens: the figures of the summary (MergeCounter), what the merge did for the reconciliation
// (ReconciliationRecorder). The walk calls every event without conditions; an observer that
// wants nothing of one does nothing with it.
class WalkObserver
{
public:
    // The walk begins, inside the merge's transaction: the walk's account of the pack's rows,
    // the draft pack's persons as listed, and whether the periods written replace a person's.
    struct Start {
        PackRowIds& rows;
        const DbList& persons;
        ExperienceMode experienceMode = ExperienceMode::Replace;
    };
    // A month line about to be written into the month of a person: the values it writes (bit v
    // of present for value v: the min wage code, then the amounts), and whether the person was
    // created by its record.
    struct MonthLine {
        qlonglong person = 0;
        int month = 0;
        unsigned present = 0;
        Amounts amounts{};
        bool newPerson = false;
    };

    virtual ~WalkObserver() = default;

    // Whether the walk reads the amounts of the draft pack's month rows along with their ids,
    // which PackRowIds then gives. Asked once, as the walk begins.
    virtual bool readsRowAmounts() const { return false; }
    virtual void walkStarted(const Start& start) { Q_UNUSED(start); }
    // A person record read, its person's fields as read, marked outgoing or not (the merge then
    // skips its lines).
    virtual void recordRead(const PersonFields& record, bool outgoing)
    {
        Q_UNUSED(record);
        Q_UNUSED(outgoing);
    }
    // The record's person, by its id, found or created, and how.
    virtual void personFound(qlonglong person, HowFound how)
    {
        Q_UNUSED(person);
        Q_UNUSED(how);
    }
    // A month line of a kept month of a person who was in the pack: nothing written.
    virtual void monthKept(int month, const PackFormat::Fields& line)
    {
        Q_UNUSED(month);
        Q_UNUSED(line);
    }
    // A month line read, before its values are written (or held for a created person's row).
    virtual void monthLineRead(const MonthLine& line) { Q_UNUSED(line); }
    // The month line just read is written (or held).
    virtual void monthLineWritten() { }
    // A period of experience written.
    virtual void periodWritten() { }
    // The record's lines are all read, before the rows held for a created person are added.
    virtual void recordEnded() { }
    // The walk reached the end of the pack, every row written.
    virtual void walkEnded() { }
};

// Several observers told each event in turn.
class WalkObservers : public WalkObserver
{
public:
    WalkObservers(std::initializer_list<WalkObserver*> observers)
        : m_observers(observers)
    { }

    bool readsRowAmounts() const override
    {
        for (const WalkObserver* observer : m_observers) {
            if (observer->readsRowAmounts())
                return true;
        }
        return false;
    }
    void walkStarted(const Start& start) override
    {
        for (WalkObserver* observer : m_observers)
            observer->walkStarted(start);
    }
    void recordRead(const PersonFields& record, bool outgoing) override
    {
        for (WalkObserver* observer : m_observers)
            observer->recordRead(record, outgoing);
    }
    void personFound(qlonglong person, HowFound how) override
    {
        for (WalkObserver* observer : m_observers)
            observer->personFound(person, how);
    }
    void monthKept(int month, const PackFormat::Fields& line) override
    {
        for (WalkObserver* observer : m_observers)
            observer->monthKept(month, line);
    }
    void monthLineRead(const MonthLine& line) override
    {
        for (WalkObserver* observer : m_observers)
            observer->monthLineRead(line);
    }
    void monthLineWritten() override
    {
        for (WalkObserver* observer : m_observers)
            observer->monthLineWritten();
    }
    void periodWritten() override
    {
        for (WalkObserver* observer : m_observers)
            observer->periodWritten();
    }
    void recordEnded() override
    {
        for (WalkObserver* observer : m_observers)
            observer->recordEnded();
    }
    void walkEnded() override
    {
        for (WalkObserver* observer : m_observers)
            observer->walkEnded();
    }

private:
    QList<WalkObserver*> m_observers;
};
