#include "pack/PersonFields.h"

#include "core/Text.h"

#include <QStringList>

PersonFields PersonFields::fromRecord(const PackFormat::Fields& record)
{
    return {record.text(4), record.text(5), record.text(6), record.text(7), record.text(8)};
}

QString PersonFields::joined() const
{
    return insuranceNumber + u' ' + lastName + u' ' + firstName + u' ' + middleName + u' '
        + categoryCode;
}

QString PersonFields::named() const
{
    QStringList parts;
    for (const QString* part : {&insuranceNumber, &lastName, &firstName, &middleName}) {
        const QStringView text = Text::trimmed(*part);
        if (!text.isEmpty())
            parts.append(text.toString());
    }
    return parts.join(u' ');
}
