// Typed search text from arbitrary bytes, parsed as the search field parses it
// and searched in a small index: no text makes the parsing or the search fail,
// and every text finds exactly the notes in which each of its normalised words
// begins a word, whatever query syntax it holds.
#include <QByteArray>
#include <QFile>
#include <QDir>
#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <exception>
#include <unistd.h>
#include "FuzzSupport.h"
#include "LibraryManager/Services/FullTextSearch/FullTextSearchIndex.h"
#include "Filter/FullTextFilter.h"
#include "Filter/SearchIndexNormalization.h"
#include "TextTransformation/Tokens/FilterTextParsing.h"
#include "Platform/Operations/OperationQueue.h"

namespace {

const char *const texts[] = {"Budget review for Q4", "Planning the CAF\xC3\x89 opening", "near or not and",
                             "Stra\xC3\x9F" "e \xC3\xBC" "ber", "col sectionContent documentIdentifier"};

ondrix::FullTextSearchIndex &index() {
    static const std::shared_ptr<ondrix::FullTextSearchIndex> made = [] {
        const QString folder = QDir::temp().filePath(QStringLiteral("FuzzFilterText-%1").arg(qint64(getpid())));
        QDir().mkpath(folder);
        QFile::remove(folder + QStringLiteral("/SearchIndex.fts"));
        auto index = ondrix::FullTextSearchIndex::withDatabasePath(folder + QStringLiteral("/SearchIndex.fts"));
        QList<ondrix::SearchIndexEntry> entries;
        int number = 0;
        for (const char *text : texts)
            entries.append({{QStringLiteral("D"), QStringLiteral("n%1").arg(number++)}, QString::fromUtf8(text)});
        index->update(entries, {});
        index->operationQueue()->waitUntilAllOperationsAreFinished();
        return index;
    }();
    return *made;
}

QStringList owners(const ondrix::SearchQueryResult &result) {
    QStringList identifiers;
    for (const ondrix::ContentOwner &owner : result.contentOwners)
        identifiers.append(owner.sectionIdentifier);
    identifiers.sort();
    return identifiers;
}

/// The notes in which every query word begins one of the stored words.
QStringList expectedOwners(const QString &normalizedQuery) {
    const QStringList queryWords = normalizedQuery.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QStringList identifiers;
    if (queryWords.isEmpty())
        return identifiers;
    int number = 0;
    for (const char *text : texts) {
        const QStringList stored = ondrix::normalizedForSearchIndex(QString::fromUtf8(text)).split(QLatin1Char(' '));
        const bool matches = std::all_of(queryWords.begin(), queryWords.end(), [&](const QString &word) {
            return std::any_of(stored.begin(), stored.end(), [&](const QString &s) { return s.startsWith(word); });
        });
        if (matches)
            identifiers.append(QStringLiteral("n%1").arg(number));
        ++number;
    }
    identifiers.sort();
    return identifiers;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzsupport::quietLogs();
    const QString typed = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const ondrix::FilterPointer filter = ondrix::parsedAsFilter(typed);
    if (!filter)
        fuzzsupport::fail("a text gave no filter");
    (void)filter->minimumDescription();
    (void)filter->matchingTerms();
    // Tag and person searches go to the database; full-text ones to the index.
    const auto *fullText = dynamic_cast<const ondrix::FullTextFilter *>(filter.get());
    const QString text = fullText ? fullText->query() : typed;
    const QString normalized = ondrix::normalizedForSearchIndex(text);
    for (const QChar c : normalized)
        if (c == QLatin1Char('"') || c == QLatin1Char('*') || c == QLatin1Char('\'') || c == QLatin1Char('-') ||
            c == QLatin1Char(':') || c == QLatin1Char('(') || c == QLatin1Char(')') || c == QLatin1Char('^'))
            fuzzsupport::fail("a normalised query holds query syntax");
    QStringList found;
    try {
        found = owners(index().search(text));
    } catch (const std::exception &error) {
        fuzzsupport::fail(error.what());
    }
    if (found != expectedOwners(normalized))
        fuzzsupport::fail("a text found other notes than its words begin");
    return 0;
}
