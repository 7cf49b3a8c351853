#pragma once

#include <QString>

#include <exception>
#include <memory>

// The one failure type of the core. A failure that no operation catches ends the running
// handler and reaches the front end, which shows failureText() of it (the failure box in the
// window, stderr in the command). A failure may wrap the cause it came from.
class Failure : public std::exception
{
public:
    explicit Failure(QString message);
    Failure(QString message, const Failure& inner);

    // A failure that ends the action without any message.
    static Failure silentAbort();

    const QString& message() const { return m_message; }
    const Failure* inner() const { return m_inner.get(); }
    bool isSilent() const { return m_silent; }

    const char* what() const noexcept override;

private:
    QString m_message;
    std::shared_ptr<const Failure> m_inner;
    bool m_silent = false;
    mutable QByteArray m_what;
};

// The text of the failure box: the message of the innermost cause unless that one is empty,
// with a "." appended when the last character sorts above "." (letters, digits, "?" ...).
// Empty for a silent abort.
QString failureText(const Failure& failure);
