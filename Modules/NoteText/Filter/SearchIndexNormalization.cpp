/*
 * Brings texts and search queries to the same form: normalised words without stop words, joined by
 * single blanks. A text is processed whole, while a query is read in chunks and only up to a word
 * limit, which bounds the words a long pasted query can yield. Both paths must keep the same
 * normaliser and stop list, or their words would no longer match.
 */
#include "Filter/SearchIndexNormalization.h"

#include <QStringList>
#include <algorithm>
#include "OrvexFoundation/Text/NormalizedWords.h"

namespace ondrix {

const QSet<QString> &searchIndexStopWords() {
    // Words are compared after normalisation, so an entry must be in normalised form to match.
    static const QSet<QString> stopWords = {
        QStringLiteral("a"),  QStringLiteral("an"), QStringLiteral("and"), QStringLiteral("any"),
        QStringLiteral("are"), QStringLiteral("as"), QStringLiteral("at"),  QStringLiteral("be"),
        QStringLiteral("by"), QStringLiteral("for"), QStringLiteral("i"),   QStringLiteral("is"),
        QStringLiteral("if"), QStringLiteral("in"), QStringLiteral("of"),  QStringLiteral("the"),
        QStringLiteral("to"),
    };
    return stopWords;
}

QString normalizedForSearchIndex(const QString &text) {
    const QSet<QString> &stopWords = searchIndexStopWords();
    QString joined;
    joined.reserve(text.size());
    for (const QString &word : orvex::normalizedWords(text)) {
        if (stopWords.contains(word))
            continue;
        if (!joined.isEmpty())
            joined += QLatin1Char(' ');
        joined += word;
    }
    return joined;
}

QStringList searchQueryWords(const QString &query) {
    // Read in chunks that end after a blank: words never span a blank, so a
    // chunk's words are those of the whole text at that place.
    constexpr qsizetype chunkLength = 4096;
    const QSet<QString> &stopWords = searchIndexStopWords();
    QStringList words;
    qsizetype start = 0;
    // The limit counts kept words: stop words use up none of it, while a repeated word counts each
    // time.
    while (start < query.size() && words.size() < searchQueryWordLimit) {
        qsizetype end = std::min(query.size(), start + chunkLength);
        if (end < query.size()) {
            qsizetype blank = end;
            // Moves the end back to just after the last blank. If that blank is at index 4000, a
            // first chunk planned to end at 4096 ends at 4001 and the next one starts there, so no
            // word is split.
            while (blank > start && !query.at(blank - 1).isSpace())
                --blank;
            if (blank > start)
                end = blank;
            else if (query.at(end - 1).isHighSurrogate())
                --end;   // one word longer than a chunk: cut it, never a character
        }
        for (const QString &word : orvex::normalizedWords(query.mid(start, end - start))) {
            if (stopWords.contains(word))
                continue;
            words.append(word);
            if (words.size() == searchQueryWordLimit)
                break;
        }
        start = end;
    }
    return words;
}

QString normalizedSearchQuery(const QString &query) { return searchQueryWords(query).join(QLatin1Char(' ')); }

} // namespace ondrix
