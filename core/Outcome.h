#pragma once

#include <QString>

#include <utility>

// What an operation came to. A failure that it does not catch is raised as a Failure instead.
// One that stopped carries what the user was told, so that each front end can show or return it
// its own way.
class Outcome
{
public:
    enum Kind {
        Done,      // it did its work: a file chosen, or the pack merged to its end
        Cancelled, // the user cancelled the file dialog: nothing changed
        Stopped,   // a check, a file that could not be opened, or a question that could not be
                   // answered stopped it, undoing what it wrote; the user was told
    };

    Outcome(Kind kind = Done) // NOLINT(google-explicit-constructor): a kind is an outcome
        : m_kind(kind)
    { }
    // Stopped, the user having been told text.
    static Outcome stopped(QString text)
    {
        Outcome outcome(Stopped);
        outcome.m_reason = std::move(text);
        return outcome;
    }

    Kind kind() const { return m_kind; }
    // What the user was told when it stopped: the notice, the box or the question as it said it.
    const QString& reason() const { return m_reason; }

    friend bool operator==(const Outcome& outcome, Kind kind) { return outcome.m_kind == kind; }

private:
    Kind m_kind;
    QString m_reason;
};
