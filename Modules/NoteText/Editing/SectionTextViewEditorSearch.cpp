#include <QStringView>
#include <algorithm>
#include "Editing/SectionTextViewEditorController.h"
#include "Models/InlineMetadata.h"
#include "Models/SearchTerm.h"
#include "OrvexFoundation/Core/StringAttribute.h"
#include "Platform/Text/SearchFolding.h"
#include "Platform/Text/StringUtilities.h"
#include "Platform/Values/AttributedString.h"
#include "Editing/SectionTextViewEditor.h"
#include "Editing/SectionTextViewProtocol.h"

namespace ondrix {

namespace {

using Key = InlineMetadata::AttributeKey;

/// Case and accents no longer differ, by the rule every search uses.
QString folded(const QString &text) {
    return platform::foldedForSearch(text);
}

/// A text in folded form with, for every folded unit, the original range of
/// the character sequence it came from.
struct FoldedText {
    QString string;
    QList<platform::Range> origins;
};

FoldedText foldedText(const QString &text) {
    FoldedText result;
    for (qsizetype at = 0; at < text.size();) {
        const platform::Range sequence = platform::rangeOfComposedCharacterSequence(text, at);
        const QString part = folded(text.mid(sequence.location, sequence.length));
        result.string.append(part);
        for (qsizetype unit = 0; unit < part.size(); ++unit)
            result.origins.append(sequence);
        at = sequence.end();
    }
    return result;
}

std::optional<platform::Range> findText(const FoldedText &haystack, qsizetype from, const QString &term) {
    const QString needle = folded(term);
    if (needle.isEmpty())
        return std::nullopt;
    // The first folded unit that comes from the window.
    const auto start = std::lower_bound(haystack.origins.cbegin(), haystack.origins.cend(), from,
                                        [](platform::Range origin, qsizetype location) { return origin.location < location; });
    const qsizetype at = haystack.string.indexOf(needle, start - haystack.origins.cbegin());
    if (at < 0)
        return std::nullopt;
    const platform::Range first = haystack.origins.at(at);
    const platform::Range last = haystack.origins.at(at + needle.size() - 1);
    return platform::Range(first.location, last.end() - first.location);
}

std::optional<platform::Range> findToken(const platform::AttributedString &text, qsizetype from, Key key,
                                         const QString &name) {
    const QString prefix = folded(name);
    const QString attribute = rawValue(key);
    for (qsizetype at = from; at < text.length();) {
        platform::Range run;
        const QVariant value = text.attribute(attribute, at, &run, platform::Range(from, text.length() - from));
        if (value.isValid())
            if (const auto metadata =
                    InlineMetadata::withStringAttributeValue(orvex::StringAttribute(attribute, value))) {
                const auto tag = metadata->tagPayload();
                const auto person = metadata->personPayload();
                const std::optional<QString> tokenName =
                    key == Key::tag ? (tag ? std::optional(tag->name) : std::nullopt)
                                    : (person ? std::optional(person->alias) : std::nullopt);
                if (tokenName && folded(*tokenName).startsWith(prefix))
                    return run;
            }
        at = std::max(run.end(), at + 1);
    }
    return std::nullopt;
}

} // namespace

QList<SearchMatch> SectionTextViewEditor::makeSearchMatches(const QList<SearchTerm> &forSearchTerms,
                                                            const QList<int> &inSectionAt) const {
    const SectionTextViewProtocol &textView = requireSectionTextView();
    const auto textStorage = textView.getTextStorage();
    const QString string = textStorage->string();
    QList<SearchMatch> matches;
    if (forSearchTerms.isEmpty() || string.isEmpty())
        return matches;
    const FoldedText haystack = foldedText(string);
    for (qsizetype window = 0; window < string.size();) {
        platform::Range best(string.size(), 0);
        for (const SearchTerm &term : forSearchTerms) {
            // An empty term finds nothing: a hit of no length would never
            // move the search on.
            if (term.value.isEmpty())
                continue;
            std::optional<platform::Range> hit;
            switch (term.kind) {
            case SearchTerm::Kind::text:
                hit = findText(haystack, window, term.value);
                break;
            case SearchTerm::Kind::tag:
                hit = findToken(*textStorage, window, Key::tag, term.value);
                break;
            case SearchTerm::Kind::person:
                hit = findToken(*textStorage, window, Key::person, term.value);
                break;
            }
            if (hit && hit->length > 0 && hit->location <= best.location)
                best = *hit;
        }
        if (best.location >= string.size())
            break;
        matches.append({inSectionAt, best.location, best.length, textView.verticalOffset(best.location)});
        window = best.end();
    }
    return matches;
}

void SectionTextViewEditor::highlight(const QList<SearchMatch> &matches, const std::optional<SearchMatch> &selectedMatch,
                                      bool refreshTextView) {
    if (!m_sectionController || !m_sectionController->textViewIsPopulated()) {
        hasSearchMatches = false;
        return;
    }
    const auto textStorage = requireSectionTextView().getTextStorage();
    const QString key = rawValue(Key::searchMatch);
    for (qsizetype at = 0; at < textStorage->length();) {
        platform::Range run;
        const bool present = textStorage->attribute(key, at, &run).isValid();
        if (present) {
            textStorage->removeAttribute(key, run);
            addParagraphEdits(run);
        }
        at = std::max(run.end(), at + 1);
    }
    for (const SearchMatch &match : matches) {
        const platform::Range range(match.textRangeLocation, match.textRangeLength);
        if (range.location < 0 || range.end() > textStorage->length())
            continue;
        const auto style = selectedMatch && *selectedMatch == match ? InlineMetadata::SearchMatchStyle::selected
                                                                   : InlineMetadata::SearchMatchStyle::standard;
        addParagraphEdits(range);
        textStorage->addAttribute(key, rawValue(style), range);
    }
    if (refreshTextView)
        refreshWithDefaultContext();
    hasSearchMatches = !matches.isEmpty();
}

} // namespace ondrix
