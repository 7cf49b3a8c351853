#pragma once

#include "pack/PackFormat.h"

#include <QString>
#include <QStringView>

// The five values of a person record that the merge uses (PackFormat::Record), as read (not
// trimmed).
struct PersonFields {
    QString insuranceNumber; // may be rewritten into Latin letters by the search
    QString lastName;
    QString firstName;
    QString middleName;
    QString categoryCode;

    static PersonFields fromRecord(const PackFormat::Fields& record);
    // "number last first middle category", single blanks between.
    QString joined() const;
    // "number last first middle" for messages: each trimmed, the empty ones left out.
    QString named() const;
};
