#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// The personal identification number of a pack record (PackFormat::Record): fourteen characters,
// digits and Latin capitals in the shape of 7 digits, a letter, 3 digits, 2 letters and a digit,
// the last a check digit over the first thirteen. Each character counts as its value (a digit as
// itself, A to Z as 10 to 35), is multiplied by the weights 7, 3, 1 in turn, and the sum's last
// digit is the check digit.
namespace PersonalNumber {

// The check digit of text, digits and Latin capitals; nothing when another character is in it.
std::optional<int> checkDigit(QStringView text);

// What is wrong with a number, as read from a record.
struct Verdict {
    enum Kind { WellFormed, Empty, WrongLength, WrongCharacters, WrongShape, WrongCheckDigit };
    Kind kind = WellFormed;
    // The number checked: trimmed, its Cyrillic look-alike letters made Latin, as the merge
    // takes it after its first search.
    QString checked;
    bool latinized = false; // it had Cyrillic look-alikes
    int expectedDigit = -1; // for WrongCheckDigit: the digit that the first thirteen give
    // For WrongShape: the places (from 1) that hold a letter where a digit belongs, and a digit
    // where a letter does.
    QList<int> digitsExpected;
    QList<int> lettersExpected;
};
Verdict check(const QString& number);

// Cyrillic look-alikes (capital or small) of А В С Е Н К М О Р Т Х У become Latin capitals, as
// the merge rewrites a number that it did not find.
QString latinized(const QString& number);

} // namespace PersonalNumber
