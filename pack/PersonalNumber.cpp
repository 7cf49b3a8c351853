/*
 * Judges a personal number by a chain of tests in which the first failure decides the verdict.
 * check() trims the number, passes it through latinized() and then tests length, characters, shape
 * and check digit. The order matters: fixed places are read only once the length is known to be
 * 14, and the shape test relies on checkDigit() having refused all but digits and Latin capitals.
 */
#include "pack/PersonalNumber.h"

#include "core/Text.h"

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
        // For "3120379A001PB0" the first thirteen give 21+3+2+0+9+7+63+30+0+0+3+25+77 = 240, so
        // the check digit is 0. A counts 10, B 11 and P 25.
        sum += value * Weights[i % 3];
    }
    return sum % 10;
}

PersonalNumber::Verdict PersonalNumber::check(const QString& number)
{
    Verdict verdict;
    // The number itself, shared, when it has nothing to trim, as it mostly has not.
    const QStringView trimmedView = Text::trimmed(number);
    const QString trimmed = trimmedView.size() == number.size() ? number : trimmedView.toString();
    verdict.checked = latinized(trimmed);
    // Compared with the trimmed text, so that blanks around the number do not set the flag.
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
    const std::optional<int> digit = checkDigit(QStringView(text).first(13));
    const char16_t last = text[13].unicode();
    // A small Latin letter ends here too, since latinized() changes only Cyrillic ones.
    if (!digit || last < u'0' || last > u'9') {
        verdict.kind = Verdict::WrongCharacters;
        return verdict;
    }
    // Its shape: letters at places 8, 12 and 13, digits elsewhere; the characters are digits and
    // Latin capitals by now, the last a digit.
    for (int i = 0; i < 13; ++i) {
        // i counts from 0 and the reported places from 1: 7, 11 and 12 are places 8, 12 and 13.
        // The loop goes on after a mismatch, so one verdict lists every wrong place.
        const bool letter = i == 7 || i == 11 || i == 12;
        const bool isDigit = text[i] >= u'0' && text[i] <= u'9';
        if (letter && isDigit)
            verdict.lettersExpected << i + 1;
        else if (!letter && !isDigit)
            verdict.digitsExpected << i + 1;
    }
    if (!verdict.digitsExpected.isEmpty() || !verdict.lettersExpected.isEmpty()) {
        verdict.kind = Verdict::WrongShape;
        return verdict;
    }
    if (last - u'0' != *digit) {
        verdict.kind = Verdict::WrongCheckDigit;
        verdict.expectedDigit = *digit;
    }
    return verdict;
}

QString PersonalNumber::latinized(const QString& number)
{
    // One pass, and no copy for the usual number, which has no Cyrillic letter.
    QString result = number;
    for (qsizetype i = 0; i < number.size(); ++i) {
        const char16_t c = number[i].unicode();
        // The range runs from А to я, in which each small letter stands 0x20 above its capital: а,
        // 0x0430, becomes 0x0410 and then Latin A.
        if (c < 0x0410 || c > 0x044F)
            continue;
        char16_t latin = 0;
        switch (c >= 0x0430 ? char16_t(c - 0x20) : c) { // small letters as capitals
        case u'А':
            latin = u'A';
            break;
        case u'В':
            latin = u'B';
            break;
        case u'С':
            latin = u'C';
            break;
        case u'Е':
            latin = u'E';
            break;
        case u'Н':
            latin = u'H';
            break;
        case u'К':
            latin = u'K';
            break;
        case u'М':
            latin = u'M';
            break;
        case u'О':
            latin = u'O';
            break;
        case u'Р':
            latin = u'P';
            break;
        case u'Т':
            latin = u'T';
            break;
        case u'Х':
            latin = u'X';
            break;
        case u'У':
            latin = u'Y';
            break;
        default:
            break;
        }
        // A letter without a look-alike, such as Б, stays as it is, and check() then reports it as
        // WrongCharacters. Replacement is one for one, so the length and the places do not change.
        if (latin)
            result[i] = QChar(latin);
    }
    return result;
}
