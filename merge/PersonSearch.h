#pragma once

#include "pack/PersonFields.h"

#include <QStringList>
#include <QVarLengthArray>
#include <QVariantList>

// How the person of an outgoing record is found among the draft pack's persons: one decision,
// which the merge follows and the check of the pack file foretells. By personal number and
// category code; not found, again with the number's Cyrillic look-alike letters made Latin (the
// record's number from then on); found, the names must agree, or the record is a person of its
// own; a record without a number, or one whose number is not found, by name and category code,
// which the user is asked to confirm; nobody found, a person to create.
namespace PersonSearch {

// The searches of the draft's persons, as columns and the values they must hold: by number and
// category code, and by name (the middle name only when the record has one).
struct Keys {
    QStringList columns;
    QVariantList values;
};
Keys byNumber(const PersonFields& record);
Keys byName(const PersonFields& record);
// Their columns: by number and category code; by name, with or without the middle name.
const QStringList& numberColumns();
const QStringList& nameColumns(bool withMiddleName);

// Whether a person of the draft, by the names it holds, is the record's person found by number:
// the last name exactly, the first letters of the first and middle names (a person without a
// middle name agrees with any).
bool namesAgree(const PersonFields& record, const PersonFields& found);
// The question of a person found by name: the record's values, then the found person's.
QString confirmationQuestion(const PersonFields& record, const PersonFields& found);

// The draft's persons as the search reads them: the merge's list of persons, searched as the
// list searches (DbList::locate), or the check's copy of its keys with the persons that the merge
// would create on the way. A person is known by its place, from 0.
class Lookup
{
public:
    virtual ~Lookup() = default;
    // The first person, in the draft's order, whose number and category code are the record's
    // (byNumber); -1 for none.
    virtual int findByNumber(const PersonFields& record) = 0;
    // The first person of the record's name and category code (byName); -1 for none.
    virtual int findByName(const PersonFields& record) = 0;
    // The person at a place found, as the draft holds it.
    virtual PersonFields personAt(int place) const = 0;
};

// What the search came to: found by number, names agreeing, at once or after the look-alike
// letters became Latin; found by number with other names; found by name, for the user to
// confirm; nobody found.
enum class Outcome { ByNumber, AfterLatin, NamesDisagree, ByName, NotFound };

// A step of the search, in the order taken, with the number it searched for: what the merge
// logs of it.
struct Step {
    enum Kind {
        NumberEmpty,       // no number: by name
        ByNumber,          // by number and category code
        NotFoundTryLatin,  // the number not found: again in Latin letters
        NumberFound,       // the number found: the names compared
        NamesDisagree,     // the names do not agree: a person of its own
        NotFoundTryByName, // the number not found, in Latin letters either: by name
    };
    Kind kind = ByNumber;
    QString number;
};

struct Result {
    Outcome outcome = Outcome::NotFound;
    // The person found by number (names agreeing or not) or by name, as the draft holds it;
    // -1 for none.
    int place = -1;
    PersonFields found;
    // The record as it was searched for last: its number in Latin letters after the second
    // search, as the merge then logs it, asks of it and creates its person.
    PersonFields record;
    QVarLengthArray<Step, 4> steps;
};

Result find(const PersonFields& record, Lookup& lookup);

} // namespace PersonSearch
