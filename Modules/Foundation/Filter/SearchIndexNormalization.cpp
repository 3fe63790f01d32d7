#include "Filter/SearchIndexNormalization.h"

#include <QStringList>
#include "OrvexFoundation/Text/NormalizedWords.h"

namespace ondrix {

const QSet<QString> &searchIndexStopWords() {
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

} // namespace ondrix
