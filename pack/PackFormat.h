#pragma once

#include <QString>
#include <QStringView>
#include <QVarLengthArray>

#include <optional>

// The lines of a PU-3 pack file: a header line, a payer line, then person records with their
// month and experience lines; each line's fields divided by "=", counted from 1 (Fields). Every
// field that the tool reads is named here once, by its line's kind. Key words are Cyrillic
// capitals and are compared exactly.
namespace PackFormat {

// Line 1, the header: "ЗГЛВ=1.01=ПУ-3=2019==". The merge takes a file whose first line starts
// with Start; Key starts any header line, as when two files were joined.
namespace Header {
inline const QString Start = QStringLiteral("ЗГЛВ=1.");
inline const QString Key = QStringLiteral("ЗГЛВ=");
} // namespace Header

// Line 2, the payer line: "ПЛАТЛ=190000001=ООО "Ромашка"=". The payer's number stands from the
// character at NumberStart (the seventh) up to the first "=" at or after it.
namespace Payer {
inline const QString Key = QStringLiteral("ПЛАТЛ=");
inline constexpr int NumberStart = 6;
} // namespace Payer

// A person record: "<ПУ-3=И=1=3120379A001PB0=Иванов=Иван=Иванович=01=". The mark "И" makes it
// outgoing, one the merge takes; the record's number in the file is not read; then the person's
// personal number, last, first and middle name and category code (PersonFields).
namespace Record {
inline const QString Key = QStringLiteral("<ПУ-3=");
inline constexpr int MarkField = 2;
inline const QString OutgoingMark = QStringLiteral("И");
inline constexpr int OrdinalField = 3;
inline constexpr int InsuranceNumberField = 4;
inline constexpr int LastNameField = 5;
inline constexpr int FirstNameField = 6;
inline constexpr int MiddleNameField = 7;
inline constexpr int CategoryCodeField = 8;
} // namespace Record

// A month line of a record: "НЧСЛ=1=1500,01=0=15,00=420,00=90,00=15,00=510,00=====1=". The
// month, then AmountCount amounts from FirstAmountField on, in the order of
// Schema::Payment::Amounts, and the min wage code in MinWageField; the fields between are not
// read.
namespace Month {
inline const QString Key = QStringLiteral("НЧСЛ=");
inline constexpr int MonthField = 2;
inline constexpr int FirstAmountField = 3;
inline constexpr int AmountCount = 7;
inline constexpr int LastAmountField = FirstAmountField + AmountCount - 1;
inline constexpr int MinWageField = 14;
// The field of amount a, 0 to AmountCount - 1.
constexpr int amountField(int a)
{
    return FirstAmountField + a;
}
} // namespace Month

// An experience line of a record: "СТАЖ=01.01.2019=31.12.2019==ОБЩ=". The period's start and end
// dates, DD.MM.YYYY, and its activity code; field 4 is not read.
namespace Experience {
inline const QString Key = QStringLiteral("СТАЖ=");
inline constexpr int StartField = 2;
inline constexpr int EndField = 3;
inline constexpr int ActivityCodeField = 5;
// The characters of a date, blanks aside: the merge takes only a period with two such dates.
inline constexpr int DateLength = 10;
} // namespace Experience

enum class LineKind { Person, Month, Experience, Other };

// The kind of a line after the first two.
LineKind kindOf(QStringView line);

// The fields of one line divided by "=", found in one pass over it. Field k (from 1) is the
// text after "=" number k-1 and before "=" number k; empty when the line has fewer than k "="
// signs. The line must outlive the views.
class Fields
{
public:
    explicit Fields(QStringView line);
    QStringView view(int k) const;
    QString text(int k) const { return view(k).toString(); }
    // How many fields an "=" closes; and the text after the last "=", which no "=" closes and
    // no field holds (the whole line without any "=").
    int closedCount() const { return int(m_signs.size()); }
    QStringView rest() const;

private:
    QStringView m_line;
    QVarLengthArray<qsizetype, 32> m_signs; // positions of the "=" signs
};

// The payer number of the payer line (Payer::NumberStart); empty without its "=".
QString payerNumber(QStringView line);
// Whether a person record is marked outgoing (Record::MarkField).
bool isOutgoing(const Fields& record);

// The month field of a month line: blanks in front, an optional sign, digits and nothing after
// them. Nothing when the text is no whole number or lies beyond an int.
std::optional<int> readMonth(QStringView field);
// An amount field as it stands: blanks around, an optional minus sign, digits with at most one
// decimal point, the first comma taken for one ("1500,50"). Nothing when the text is no amount.
std::optional<double> readAmount(QStringView field);
// The month of a month line (Month::MonthField) as the merge takes it: a whole number from 1 to
// 12, the months a person's rows hold. Otherwise problem says what is wrong, in the words of the
// merge's failure, which the check of a pack file tells too.
struct MonthNumber {
    int number = 0;
    QString problem; // empty when the month reads
};
MonthNumber monthOf(const Fields& monthLine);
// The min wage code of a month line as the merge writes it: the field as it stands, a single
// character (blanks aside) after a "0".
QString minWageCode(const Fields& monthLine);

// The period of an experience line, its fields as the line holds them, blanks included.
struct Period {
    QStringView start;
    QStringView end;
    QStringView activityCode;
};
Period periodOf(const Fields& experienceLine);
// Whether the merge takes the period: both its dates of Experience::DateLength characters, blanks
// aside.
bool hasDates(const Period& period);
// The words for an amount field that readAmount does not read.
QString notAnAmount(QStringView field);

// Whether readAmount reads the field, or it is blank: the same rule, answered without making the
// number, in one look for the usual amount (digits with at most one comma).
bool isAmountOrBlank(QStringView field);

} // namespace PackFormat
