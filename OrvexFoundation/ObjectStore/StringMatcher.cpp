#include "OrvexFoundation/ObjectStore/StringMatcher.h"
#include <string>
#include <vector>
#include "Platform/Text/SearchFolding.h"

namespace orvex::StringMatcher {

namespace {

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
    return platform::foldedForSearch(
        text, platform::SearchFoldingOptions::fromInt(options & (Predicate::caseInsensitive | Predicate::diacriticInsensitive)));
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
