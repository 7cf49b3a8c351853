/*
 * Validates a personal number of 14 characters, whose last is a check digit over the first 13. The
 * number is trimmed and its look-alike letters made Latin before it is judged, and the verdict
 * carries that rewritten form even when the number fails.
 */
#include "merge/PersonalNumber.h"

#include "core/Text.h"

// Digits count as themselves and A to Z as 10 to 35, so "A1B" gives 10*7 + 1*3 + 11*1 = 84 and the
// digit 4. Small letters and blanks give no digit.
std::optional<int> PersonalNumber::checkDigit(QStringView text)
{
    static constexpr int Weights[] = {7, 3, 1};
    int sum = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        int value = 0;
        if (c >= u'0' && c <= u'9')
            value = c - u'0';
        else if (c >= u'A' && c <= u'Z')
            value = c - u'A' + 10;
        else
            return std::nullopt;
        sum += value * Weights[i % 3];
    }
    return sum % 10;
}

PersonalNumber::Verdict PersonalNumber::check(const QString& number)
{
    Verdict verdict;
    const QString trimmed = Text::trimmed(number).toString();
    verdict.checked = latinized(trimmed);
    verdict.latinized = verdict.checked != trimmed;
    const QString& text = verdict.checked;
    if (text.isEmpty()) {
        verdict.kind = Verdict::Empty;
        return verdict;
    }
    if (text.size() != 14) {
        verdict.kind = Verdict::WrongLength;
        return verdict;
    }
    // The length test above must come first: it guarantees the 13 characters taken here and the
    // one at index 13.
    const std::optional<int> digit = checkDigit(QStringView(text).first(13));
    const char16_t last = text[13].unicode();
    if (!digit || last < u'0' || last > u'9') {
        verdict.kind = Verdict::WrongCharacters;
        return verdict;
    }
    if (last - u'0' != *digit) {
        verdict.kind = Verdict::WrongCheckDigit;
        verdict.expectedDigit = *digit;
    }
    return verdict;
}

// Small Cyrillic letters become Latin capitals too; small Latin letters stay as they are.
QString PersonalNumber::latinized(const QString& number)
{
    static const struct {
        char16_t cyrillic;
        char16_t latin;
    } letters[] = {{u'А', u'A'}, {u'В', u'B'}, {u'С', u'C'}, {u'Е', u'E'},
                   {u'Н', u'H'}, {u'К', u'K'}, {u'М', u'M'}, {u'О', u'O'},
                   {u'Р', u'P'}, {u'Т', u'T'}, {u'Х', u'X'}, {u'У', u'Y'}};
    QString result = number;
    for (const auto& letter : letters) {
        result.replace(QChar(letter.cyrillic), QChar(letter.latin));
        result.replace(QChar(letter.cyrillic).toLower(), QChar(letter.latin));
    }
    return result;
}
