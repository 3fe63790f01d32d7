#include "Sources/Destinations/StringMatcher.h"

#include <QRegularExpression>

namespace ondrix {

namespace {

// Case folded, accents dropped: "Café" and "cafe" read alike.
QString stringMatcherFolded(const QString &text) {
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString folded;
    folded.reserve(decomposed.size());
    for (const QChar character : decomposed)
        if (character.category() != QChar::Mark_NonSpacing)
            folded.append(character);
    return folded.toCaseFolded();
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
