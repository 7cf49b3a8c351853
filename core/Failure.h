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

// The text of the failure box: the message with a "." appended when its last character sorts
// above "." (letters, digits, "?" ...).
QString failureText(const Failure& failure);
