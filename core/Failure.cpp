#include "core/Failure.h"

Failure::Failure(QString message)
    : m_message(std::move(message))
    , m_what(m_message.toUtf8())
{ }

QString failureText(const Failure& failure)
{
    QString text = failure.message();
    if (!text.isEmpty() && text.back().unicode() > u'.')
        text += u'.';
    return text;
}
