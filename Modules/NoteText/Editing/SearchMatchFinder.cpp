/*
 * Scans a text from left to right for the earliest hit of several terms. The constructor builds
 * the folded text and, in step with it, one origin for each folded unit, which lets findText
 * search the folded form and answer in positions of the original. findToken reads the attributes
 * of the original text instead and folds only the names it compares. matches() asks one of the two
 * for each term, keeps the best hit and goes on from its end.
 */
#include "Editing/SearchMatchFinder.h"

#include <algorithm>
#include "Models/InlineMetadata.h"
#include "Models/SearchTerm.h"
#include "OrvexFoundation/Core/StringAttribute.h"
#include "Platform/Text/SearchFolding.h"
#include "Platform/Text/StringUtilities.h"

namespace ondrix {

namespace {

/// Case and accents no longer differ, by the rule every search uses.
QString searchMatchFinderFolded(const QString &text) {
    return platform::foldedForSearch(text);
}

} // namespace

SearchMatchFinder::SearchMatchFinder(const platform::AttributedString &text) : m_text(text) {
    const QString string = m_text.string();
    // Folding goes sequence by sequence because it may change the number of units, so positions in
    // the two texts need not agree.
    for (qsizetype at = 0; at < string.size();) {
        const platform::Range sequence = platform::rangeOfComposedCharacterSequence(string, at);
        const QString part = searchMatchFinderFolded(string.mid(sequence.location, sequence.length));
        m_folded.append(part);
        // If the sequence at 4 of length 1 folds to two units, both get the origin (4, 1); one
        // that folds to nothing gets none. The locations never decrease, which the binary search
        // in findText needs.
        for (qsizetype unit = 0; unit < part.size(); ++unit)
            m_origins.append(sequence);
        at = sequence.end();
    }
}

QList<platform::Range> SearchMatchFinder::matches(const QList<SearchTerm> &terms) const {
    QList<platform::Range> result;
    const qsizetype length = m_text.length();
    if (terms.isEmpty() || length == 0)
        return result;
    for (qsizetype window = 0; window < length;) {
        // An empty range at the end of the text stands for "nothing found": a real hit starts
        // before it and so replaces it.
        platform::Range best(length, 0);
        for (const SearchTerm &term : terms) {
            // An empty term finds nothing: a hit of no length would never
            // move the search on.
            if (term.value.isEmpty())
                continue;
            std::optional<platform::Range> hit;
            switch (term.kind) {
            case SearchTerm::Kind::text:
                hit = findText(window, term.value);
                break;
            case SearchTerm::Kind::tag:
                hit = findToken(window, true, term.value);
                break;
            case SearchTerm::Kind::person:
                hit = findToken(window, false, term.value);
                break;
            }
            // With `<=` a later term wins a tie: for "no" and then "note", both found at 3, the
            // range (3, 4) is kept.
            if (hit && hit->length > 0 && hit->location <= best.location)
                best = *hit;
        }
        if (best.location >= length)
            break;
        result.append(best);
        // Going on from the end rules out overlaps: "ana" in "banana" is found at 1, the window
        // moves to 4, and the occurrence at 3 is not reported.
        window = best.end();
    }
    return result;
}

std::optional<platform::Range> SearchMatchFinder::findText(qsizetype from, const QString &term) const {
    const QString needle = searchMatchFinderFolded(term);
    // Even a term with characters may fold to nothing. An empty needle would match at once, and
    // the index of its last unit below would fall before its first.
    if (needle.isEmpty())
        return std::nullopt;
    // The first folded unit that comes from the window.
    const auto start = std::lower_bound(m_origins.cbegin(), m_origins.cend(), from,
                                        [](platform::Range origin, qsizetype location) { return origin.location < location; });
    // The window is a position in the original text, so it is first translated to a folded index.
    // When no origin is left, the search starts at the end and finds nothing.
    const qsizetype at = m_folded.indexOf(needle, start - m_origins.cbegin());
    if (at < 0)
        return std::nullopt;
    const platform::Range first = m_origins.at(at);
    const platform::Range last = m_origins.at(at + needle.size() - 1);
    // A hit that covers only part of a sequence is widened to all of it: a first origin (2, 1) and
    // a last origin (5, 2) give the range (2, 5).
    return platform::Range(first.location, last.end() - first.location);
}

std::optional<platform::Range> SearchMatchFinder::findToken(qsizetype from, bool tag, const QString &name) const {
    using Key = InlineMetadata::AttributeKey;
    const QString prefix = searchMatchFinderFolded(name);
    const QString attribute = rawValue(tag ? Key::tag : Key::person);
    for (qsizetype at = from; at < m_text.length();) {
        platform::Range run;
        // The bounding range starts at the window, so that a run does not reach back into a place
        // matches() has already taken.
        const QVariant value = m_text.attribute(attribute, at, &run, platform::Range(from, m_text.length() - from));
        if (value.isValid())
            if (const auto metadata =
                    InlineMetadata::withStringAttributeValue(orvex::StringAttribute(attribute, value))) {
                const auto tagPayload = metadata->tagPayload();
                const auto person = metadata->personPayload();
                // Metadata without the payload asked for yields no name, and the scan moves on to
                // the next run.
                const std::optional<QString> tokenName =
                    tag ? (tagPayload ? std::optional(tagPayload->name) : std::nullopt)
                        : (person ? std::optional(person->alias) : std::nullopt);
                if (tokenName && searchMatchFinderFolded(*tokenName).startsWith(prefix))
                    return run;
            }
        // At least one step forward, so the loop ends even if the run comes back empty.
        at = std::max(run.end(), at + 1);
    }
    return std::nullopt;
}

} // namespace ondrix
