/*
 * Copies five fields of a person record into strings of their own, which may outlive the line, and
 * joins them into one text.
 */
#include "pack/PersonFields.h"

#include "core/Text.h"

#include <QStringList>

PersonFields PersonFields::fromRecord(const PackFormat::Fields& record)
{
    using namespace PackFormat::Record;
    return {record.text(InsuranceNumberField), record.text(LastNameField),
            record.text(FirstNameField), record.text(MiddleNameField),
            record.text(CategoryCodeField)};
}

QString PersonFields::joined() const
{
    return insuranceNumber + u' ' + lastName + u' ' + firstName + u' ' + middleName + u' '
        + categoryCode;
}

QString PersonFields::named() const
{
    QStringList parts;
    // Skipping blank parts avoids double blanks: without a middle name the text is "3120379A001PB0
    // Иванов Иван".
    for (const QString* part : {&insuranceNumber, &lastName, &firstName, &middleName}) {
        const QStringView text = Text::trimmed(*part);
        if (!text.isEmpty())
            parts.append(text.toString());
    }
    return parts.join(u' ');
}
