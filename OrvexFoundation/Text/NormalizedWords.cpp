#include "OrvexFoundation/Text/NormalizedWords.h"

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <memory>
#include "Platform/Text/SearchFolding.h"

namespace orvex {

namespace {

/// A word iterator per thread: making one loads the rules, which costs far
/// more than breaking a note's text.
icu::BreakIterator *wordIterator() {
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status))
            made.reset();
        return made;
    }();
    return iterator.get();
}

bool isWordCharacter(UChar32 c) {
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    switch (u_charType(c)) {
    case U_UPPERCASE_LETTER:
    case U_LOWERCASE_LETTER:
    case U_TITLECASE_LETTER:
    case U_MODIFIER_LETTER:
    case U_OTHER_LETTER:
    case U_DECIMAL_DIGIT_NUMBER:
    case U_LETTER_NUMBER:
    case U_OTHER_NUMBER:
    case U_COMBINING_SPACING_MARK:   // vowel signs of Indic scripts belong to their word
        return true;
    default:
        return false;
    }
}

bool isAscii(const QChar *begin, qsizetype length) {
    for (qsizetype index = 0; index < length; ++index)
        if (begin[index].unicode() >= 0x80)
            return false;
    return true;
}

/// Appends the letter-and-digit runs of one folded word.
void appendRuns(const QString &folded, QStringList &words) {
    qsizetype start = -1;
    qsizetype index = 0;
    while (index < folded.size()) {
        const char32_t c = folded.at(index).isHighSurrogate() && index + 1 < folded.size()
                               ? QChar::surrogateToUcs4(folded.at(index), folded.at(index + 1))
                               : folded.at(index).unicode();
        const qsizetype width = c > 0xFFFF ? 2 : 1;
        if (isWordCharacter(UChar32(c))) {
            if (start < 0)
                start = index;
        } else if (start >= 0) {
            words.append(folded.mid(start, index - start));
            start = -1;
        }
        index += width;
    }
    if (start >= 0)
        words.append(folded.mid(start));
}

QString composedCompatibly(const QString &text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2 *nfkc = icu::Normalizer2::getNFKCInstance(status);
    if (U_FAILURE(status))
        return text;
    const icu::UnicodeString source(reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()));
    const icu::UnicodeString result = nfkc->normalize(source, status);
    if (U_FAILURE(status))
        return text;
    return QString(reinterpret_cast<const QChar *>(result.getBuffer()), result.length());
}

} // namespace

QString normalized(const QString &text) { return text.normalized(QString::NormalizationForm_C); }

QStringList normalizedWords(const QString &text) {
    QStringList words;
    if (text.isEmpty())
        return words;
    icu::BreakIterator *iterator = wordIterator();
    if (!iterator) {
        // Without ICU's rules: letter-and-digit runs of the folded text.
        appendRuns(composedCompatibly(platform::foldedForSearch(text)), words);
        return words;
    }
    const icu::UnicodeString source(false, reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()));
    iterator->setText(source);
    int32_t start = iterator->first();
    for (int32_t end = iterator->next(); end != icu::BreakIterator::DONE; start = end, end = iterator->next()) {
        // Every segment is looked at, not only those ICU's rule status calls
        // words: a letter joined to an emoji ends in a status of "none".
        const QChar *begin = text.constData() + start;
        const qsizetype length = end - start;
        const QString segment(begin, length);
        if (isAscii(begin, length))
            appendRuns(segment.toLower(), words);
        else
            appendRuns(composedCompatibly(platform::foldedForSearch(segment)), words);
    }
    // The iterator must keep no reference to this call's text.
    static const icu::UnicodeString nothing;
    iterator->setText(nothing);
    return words;
}

} // namespace orvex
