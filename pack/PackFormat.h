#pragma once

#include <QString>
#include <QStringView>
#include <QVarLengthArray>

#include <optional>

// The lines of a PU-3 pack file: a header line, a payer line, then person records with their
// month and experience lines. Key words are Cyrillic capitals and are compared exactly.
namespace PackFormat {

inline const QString HeaderStart = QStringLiteral("ЗГЛВ=1.");
// The key words of the header line and the payer line (the first two lines), which the walk of
// the records past them does not read.
inline const QString HeaderKey = QStringLiteral("ЗГЛВ=");
inline const QString PayerKey = QStringLiteral("ПЛАТЛ=");
inline const QString PersonKey = QStringLiteral("<ПУ-3=");
inline const QString MonthKey = QStringLiteral("НЧСЛ=");
inline const QString ExperienceKey = QStringLiteral("СТАЖ=");
inline const QString OutgoingMark = QStringLiteral("И");

enum class LineKind { Person, Month, Experience, Other };

// The fields of a month line that the merge reads: the amounts from field 3 on, in the order of
// Schema::Payment::Amounts, and the min wage code.
inline constexpr int FirstAmountField = 3;
inline constexpr int AmountFieldCount = 7;
inline constexpr int MinWageField = 14;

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

// The payer number of the payer line: from the seventh character up to the first "=" at or
// after it; empty without such an "=".
QString payerNumber(QStringView line);

// The month field of a month line: blanks in front, an optional sign, digits and nothing after
// them. Nothing when the text is no whole number or lies beyond an int.
std::optional<int> readMonth(QStringView field);
// An amount field as it stands: blanks around, an optional minus sign, digits with at most one
// decimal point, the first comma taken for one ("1500,50"). Nothing when the text is no amount.
std::optional<double> readAmount(QStringView field);
// The month of a month line (field 2) as the merge takes it: a whole number from 1 to 12, the
// months a person's rows hold. Otherwise problem says what is wrong, in the words of the
// merge's failure, which the check of a pack file tells too.
struct Month {
    int number = 0;
    QString problem; // empty when the month reads
};
Month monthOf(const Fields& monthLine);
// The min wage code of a month line as the merge writes it: the field as it stands, a single
// character (blanks aside) after a "0".
QString minWageCode(const Fields& monthLine);
// The words for an amount field that readAmount does not read.
QString notAnAmount(QStringView field);

// Whether readAmount reads the field, or it is blank: the same rule, answered without making the
// number, in one look for the usual amount (digits with at most one comma).
bool isAmountOrBlank(QStringView field);

} // namespace PackFormat
