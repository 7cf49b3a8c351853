#include "core/Failure.h"

Failure::Failure(QString message)
    : m_message(std::move(message))
{
}

Failure::Failure(QString message, const Failure& inner)
    : m_message(std::move(message))
    , m_inner(std::make_shared<const Failure>(inner))
{
}

Failure Failure::silentAbort()
{
    Failure failure{QString()};
    failure.m_silent = true;
    return failure;
}

const char* Failure::what() const noexcept
{
    m_what = m_message.toUtf8();
    return m_what.constData();
}

QString failureText(const Failure& failure)
{
    if (failure.isSilent())
        return {};
    QString text = failure.message();
    for (const Failure* cause = failure.inner(); cause; cause = cause->inner()) {
        if (!cause->message().isEmpty())
            text = cause->message();
    }
    if (!text.isEmpty() && text.back().unicode() > u'.')
        text += u'.';
    return text;
}
