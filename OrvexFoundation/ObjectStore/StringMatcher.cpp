#include "OrvexFoundation/ObjectStore/StringMatcher.h"
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <vector>

namespace orvex::StringMatcher {

namespace {

bool isAscii(const QString &text) {
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

/// Matches a LIKE pattern over code points: `*` any run, `?` one code point.
bool likeMatches(const std::vector<char32_t> &subject, const std::vector<char32_t> &pattern) {
    size_t s = 0;
    size_t p = 0;
    size_t starPattern = std::string::npos;
    size_t starSubject = 0;
    while (s < subject.size()) {
        if (p < pattern.size() && (pattern[p] == U'?' || pattern[p] == subject[s])) {
            ++s;
            ++p;
        } else if (p < pattern.size() && pattern[p] == U'*') {
            starPattern = p++;
            starSubject = s;
        } else if (starPattern != std::string::npos) {
            p = starPattern + 1;
            s = ++starSubject;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == U'*')
        ++p;
    return p == pattern.size();
}

std::vector<char32_t> codePoints(const QString &text) {
    std::vector<char32_t> result;
    result.reserve(size_t(text.size()));
    for (const char32_t c : text.toUcs4())
        result.push_back(c);
    return result;
}

} // namespace

QString folded(const QString &text, int options) {
    if (options == 0 || text.isEmpty())
        return text;
    if (isAscii(text))   // the common case: nothing to decompose, case folding is lower-casing
        return (options & Predicate::caseInsensitive) ? text.toLower() : text;
    icu::UnicodeString unicode(reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()));
    if (options & Predicate::diacriticInsensitive) {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Normalizer2 *nfd = icu::Normalizer2::getNFDInstance(status);
        if (U_SUCCESS(status)) {
            icu::UnicodeString decomposed = nfd->normalize(unicode, status);
            if (U_SUCCESS(status)) {
                icu::UnicodeString stripped;
                for (int32_t index = 0; index < decomposed.length();) {
                    const UChar32 c = decomposed.char32At(index);
                    if (u_charType(c) != U_NON_SPACING_MARK)
                        stripped.append(c);
                    index += U16_LENGTH(c);
                }
                unicode = stripped;
            }
        }
    }
    if (options & Predicate::caseInsensitive)
        unicode.foldCase();
    return QString(reinterpret_cast<const QChar *>(unicode.getBuffer()), unicode.length());
}

int compareCodePoints(QStringView a, QStringView b) {
    const qsizetype length = std::min(a.size(), b.size());
    for (qsizetype index = 0; index < length; ++index) {
        const char16_t x = a[index].unicode();
        const char16_t y = b[index].unicode();
        if (x == y)
            continue;
        // Surrogates (U+D800–DFFF) stand for code points above U+FFFF, so they
        // sort after every other unit, unlike in plain UTF-16 order.
        const bool xSurrogate = x >= 0xD800 && x <= 0xDFFF;
        const bool ySurrogate = y >= 0xD800 && y <= 0xDFFF;
        if (xSurrogate != ySurrogate)
            return xSurrogate ? 1 : -1;
        return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool matches(Predicate::Operator comparisonOperator, int options, const QString &subject, const QString &pattern) {
    using O = Predicate::Operator;
    const QString s = folded(subject, options);
    const QString p = folded(pattern, options);
    switch (comparisonOperator) {
    case O::equalTo: return s == p;
    case O::notEqualTo: return s != p;
    case O::lessThan: return compareCodePoints(s, p) < 0;
    case O::lessThanOrEqualTo: return compareCodePoints(s, p) <= 0;
    case O::greaterThan: return compareCodePoints(s, p) > 0;
    case O::greaterThanOrEqualTo: return compareCodePoints(s, p) >= 0;
    case O::contains: return s.contains(p);
    case O::beginsWith: return s.startsWith(p);
    case O::endsWith: return s.endsWith(p);
    case O::like: return likeMatches(codePoints(s), codePoints(p));
    }
    return false;
}

} // namespace orvex::StringMatcher
