/*
 * Decides which person of the draft an outgoing record belongs to. The draft is read only through
 * the Lookup passed in, and the decision comes back as one Result. The search by number runs
 * first, then the one in Latin letters, then the one by name, each only when those before it gave
 * no place. Logging, asking the user and creating a person are left to the caller.
 */
#include "merge/PersonSearch.h"

#include "core/Text.h"
#include "db/Schema.h"
#include "pack/PersonalNumber.h"

namespace PersonSearch {

namespace {
const QString InsuranceNumber = Schema::Person::InsuranceNumber;
const QString LastName = Schema::Person::LastName;
const QString FirstName = Schema::Person::FirstName;
const QString MiddleName = Schema::Person::MiddleName;
const QString CategoryCode = Schema::Person::CategoryCode;
} // namespace

// Built on the first call and kept until the program ends, so the reference stays good. The order
// must match the values in byNumber.
const QStringList& numberColumns()
{
    static const QStringList columns{InsuranceNumber, CategoryCode};
    return columns;
}

const QStringList& nameColumns(bool withMiddleName)
{
    static const QStringList withMiddle{LastName, FirstName, MiddleName, CategoryCode};
    static const QStringList without{LastName, FirstName, CategoryCode};
    return withMiddleName ? withMiddle : without;
}

Keys byNumber(const PersonFields& record)
{
    return {numberColumns(), {record.insuranceNumber, record.categoryCode}};
}

// A middle name of blanks alone counts as none: its column is left out, not compared with an empty
// value.
Keys byName(const PersonFields& record)
{
    if (Text::trimmed(record.middleName).isEmpty())
        return {nameColumns(false), {record.lastName, record.firstName, record.categoryCode}};
    return {nameColumns(true),
            {record.lastName, record.firstName, record.middleName, record.categoryCode}};
}

// Case counts, and the leniency goes one way: a found "Петров Анна" agrees with the record "Петров
// Алла Ивановна", but a record with an empty middle name disagrees with a found person who has
// one.
bool namesAgree(const PersonFields& record, const PersonFields& found)
{
    return found.lastName == record.lastName && found.firstName.left(1) == record.firstName.left(1)
        && (found.middleName.left(1) == record.middleName.left(1)
            || Text::trimmed(found.middleName).isEmpty());
}

QString confirmationQuestion(const PersonFields& record, const PersonFields& found)
{
    return QStringLiteral("Ищем сотрудника ") + record.joined() + u'\r'
        + QStringLiteral("Найден сотрудник ") + found.joined() + u'\r'
        + QStringLiteral("Это правильная запись?");
}

Result find(const PersonFields& record, Lookup& lookup)
{
    Result result;
    result.record = record;
    // A reference, so the number rewritten below is also the one handed back in the result.
    PersonFields& searched = result.record;
    const auto byName = [&] {
        result.place = lookup.findByName(searched);
        // The outcome keeps its initial NotFound.
        if (result.place < 0)
            return;
        result.outcome = Outcome::ByName;
        result.found = lookup.personAt(result.place);
    };
    if (Text::trimmed(searched.insuranceNumber).isEmpty()) {
        result.steps.append({Step::NumberEmpty, searched.insuranceNumber});
        byName();
        return result;
    }
    result.steps.append({Step::ByNumber, searched.insuranceNumber});
    result.place = lookup.findByNumber(searched);
    const bool retriedInLatin = result.place < 0;
    if (retriedInLatin) {
        result.steps.append({Step::NotFoundTryLatin, searched.insuranceNumber});
        const QString latin = PersonalNumber::latinized(searched.insuranceNumber);
        // A number without look-alikes is the one just searched for: not again.
        const bool rewritten = latin != searched.insuranceNumber;
        searched.insuranceNumber = latin;
        if (rewritten)
            result.place = lookup.findByNumber(searched);
    }
    if (result.place >= 0) {
        result.steps.append({Step::NumberFound, searched.insuranceNumber});
        result.found = lookup.personAt(result.place);
        if (namesAgree(searched, result.found)) {
            result.outcome = retriedInLatin ? Outcome::AfterLatin : Outcome::ByNumber;
            return result;
        }
        // No search by name follows, and the place and person found stay in the result.
        result.steps.append({Step::NamesDisagree, searched.insuranceNumber});
        result.outcome = Outcome::NamesDisagree;
        return result;
    }
    result.steps.append({Step::NotFoundTryByName, searched.insuranceNumber});
    byName();
    return result;
}

} // namespace PersonSearch
