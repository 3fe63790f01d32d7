/*
 * Counts the characters, words and paragraphs of a string and derives the reading time from the
 * words. Each count makes its own pass over the text, and empty text gives zero throughout.
 */
#include "OndrixMacEditor/TextEditor/Inspector/TextStatistics.h"

#include <QTextBoundaryFinder>
#include "Platform/Text/StringUtilities.h"

namespace ondrix {

namespace {

qsizetype textStatisticsGraphemes(const QString &text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    // The finder starts at 0, so each later boundary closes one cluster: "ab" stops at 1 and 2,
    // then gets -1.
    qsizetype count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

qsizetype textStatisticsVisibleScalars(const QString &text) {
    qsizetype count = 0;
    for (const char32_t scalar : text.toUcs4()) {
        if (!QChar::isSpace(scalar))
            ++count;
    }
    return count;
}

} // namespace

qsizetype TextStatistics::wordCount(const QString &text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text);
    qsizetype count = 0;
    // Position 0 is tested before the first advance, or a word opening the text would be missed:
    // "Hi, you" has starts at 0 and 4, giving 2.
    for (qsizetype position = finder.position(); position >= 0 && position < text.size();
         position = finder.toNextBoundary()) {
        if (finder.boundaryReasons().testFlag(QTextBoundaryFinder::StartOfItem))
            ++count;
    }
    return count;
}

TextStatistics TextStatistics::of(const QString &text) {
    TextStatistics statistics;
    statistics.characters = textStatisticsGraphemes(text);
    statistics.charactersWithoutWhiteSpace = textStatisticsVisibleScalars(text);
    statistics.words = wordCount(text);
    statistics.paragraphs = text.isEmpty() ? 0 : platform::paragraphRanges(text).size();
    statistics.readingMinutes = statistics.words / wordsPerMinute;
    return statistics;
}

} // namespace ondrix
