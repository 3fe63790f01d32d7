#include "Sources/Destinations/StringMatcher.h"

#include <QRegularExpression>
#include "Platform/Text/SearchFolding.h"

namespace ondrix {

namespace {

// Case folded, accents dropped ("Café" and "cafe" read alike), by the
// rule every search uses.
QString stringMatcherFolded(const QString &text) {
    return platform::foldedForSearch(text);
}

} // namespace

StringMatcher::StringMatcher(const QString &searchString) {
    static const QRegularExpression whitespace(QStringLiteral("\\s+"));
    m_terms = stringMatcherFolded(searchString).split(whitespace, Qt::SkipEmptyParts);
}

bool StringMatcher::matches(const QString &text) const {
    const QString folded = stringMatcherFolded(text);
    for (const QString &term : m_terms)
        if (!folded.contains(term))
            return false;
    return true;
}

} // namespace ondrix
