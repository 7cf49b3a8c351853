#pragma once

#include "pack/PackFormat.h"

#include <QString>
#include <QStringView>

// The five values of a person record that the merge uses, as read (not trimmed).
struct PersonFields {
    QString insuranceNumber; // field 4; may be rewritten into Latin letters by the search
    QString lastName;        // field 5
    QString firstName;       // field 6
    QString middleName;      // field 7
    QString categoryCode;    // field 8

    static PersonFields fromRecord(const PackFormat::Fields& record);
    // "number last first middle category", single blanks between.
    QString joined() const;
    // "number last first middle" for messages: each trimmed, the empty ones left out.
    QString named() const;
};
