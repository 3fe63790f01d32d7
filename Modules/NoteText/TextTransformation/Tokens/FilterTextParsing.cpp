/*
 * Turns search field text into a filter by trying readings in a fixed order: one tag with a value,
 * then tags after a leading "#", then people after a leading "@", else a full-text search. The
 * tags are parsed before any of these tests, so plain words can produce entries in `tags` too, and
 * the tests decide whether they count.
 */
#include "TextTransformation/Tokens/FilterTextParsing.h"

#include <QStringList>
#include "Filter/CompoundFilter.h"
#include "Filter/FullTextFilter.h"
#include "Filter/PersonFilter.h"
#include "Filter/TagFilter.h"
#include "OrvexFoundation/Text/NormalizedWords.h"
#include "TextTransformation/Tokens/PersonTransformer.h"
#include "TextTransformation/Tokens/TagTransformer.h"

namespace ondrix {

namespace {

FilterPointer filterTextFullText(const QString &text) {
    return std::make_shared<const FullTextFilter>(FullTextFilter::text(orvex::normalized(text), FilterCondition::contains));
}

/// One filter alone, several joined by `and` under the whole text's name,
/// none the full-text search of the whole text.
FilterPointer filterTextJoined(const QList<FilterPointer> &filters, const QString &text) {
    // Reached for a text such as "#" alone, which names no tag.
    if (filters.isEmpty())
        return filterTextFullText(text);
    if (filters.size() == 1)
        return filters.first();
    return std::make_shared<const CompoundFilter>(FilterOperator::and_, filters, text);
}

} // namespace

FilterPointer parsedAsFilter(const QString &text) {
    // Every piece between "#" signs gives at most one tag: its first match.
    QList<TagTransformer::ParsedTag> tags;
    for (const QString &piece : text.split(QLatin1Char('#')))
        if (std::optional<TagTransformer::ParsedTag> tag = TagTransformer::parseTag(orvex::normalized(piece)))
            tags.append(std::move(*tag));

    // The value is required because a plain word such as "milk" also parses as one tag, without a
    // value, and has to remain a full-text search.
    if (tags.size() == 1 && tags.first().value)
        return std::make_shared<const TagFilter>(TagFilter::withNameAndValue(tags.first().name, tags.first().value));

    if (text.startsWith(QLatin1Char('#'))) {
        QList<FilterPointer> filters;
        for (const TagTransformer::ParsedTag &tag : std::as_const(tags))
            filters.append(std::make_shared<const TagFilter>(TagFilter::withNameAndValue(tag.name, tag.value)));
        return filterTextJoined(filters, text);
    }

    if (text.startsWith(QLatin1Char('@'))) {
        QList<FilterPointer> filters;
        // "@a @b" splits into an empty piece, "a " and "b", which makes two filters and so a
        // compound one.
        for (const QString &piece : text.split(QLatin1Char('@')))
            if (const auto person = PersonTransformer::parsePerson(orvex::normalized(piece)))
                filters.append(
                    std::make_shared<const PersonFilter>(PersonFilter::alias(person->first, FilterCondition::contains)));
        return filterTextJoined(filters, text);
    }

    return filterTextFullText(text);
}

} // namespace ondrix
