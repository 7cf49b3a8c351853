#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// The one failure type of the core. A failure that no operation catches ends the running
// handler and reaches the front end, which shows failureText() of it (the failure box in the
// window, stderr in the command).
class Failure : public std::exception
{
public:
    explicit Failure(QString message);

    const QString& message() const { return m_message; }
    const char* what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    QByteArray m_what;
};

// Raised where an operation needs an answer that cannot be had (the command, with no terminal to
// ask on, is asked whether a person found by name is the right one). The merge takes it for a
// stop: it undoes what it wrote and ends as a check ends, the user having been told why before
// it was raised. Anything else takes it for the failure it also is.
class StopRequest : public Failure
{
public:
    using Failure::Failure;
};

// The text of the failure box: the message with a "." appended when its last character sorts
// above "." (letters, digits, "?" ...).
QString failureText(const Failure& failure);
