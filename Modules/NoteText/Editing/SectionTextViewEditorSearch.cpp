/*
 * Finds search terms in the text and paints matches as an attribute on the storage. A match
 * carries its character range, the section position it was given and a vertical offset, and
 * highlighting uses that range to mark the text. Each highlighting pass over a populated view
 * clears the previous marks before it sets new ones, so old and new do not mix.
 */
#include <algorithm>
#include "Editing/SearchMatchFinder.h"
#include "Editing/SectionTextViewEditorController.h"
#include "Models/InlineMetadata.h"
#include "Models/SearchTerm.h"
#include "Platform/Values/AttributedString.h"
#include "Editing/SectionTextViewEditor.h"
#include "Editing/SectionTextViewProtocol.h"

namespace ondrix {

QList<SearchMatch> SectionTextViewEditor::makeSearchMatches(const QList<SearchTerm> &forSearchTerms,
                                                            const QList<int> &inSectionAt) const {
    const SectionTextViewProtocol &textView = requireSectionTextView();
    const auto textStorage = textView.getTextStorage();
    QList<SearchMatch> matches;
    if (forSearchTerms.isEmpty() || textStorage->length() == 0)
        return matches;
    for (const platform::Range range : SearchMatchFinder(*textStorage).matches(forSearchTerms))
        matches.append({inSectionAt, range.location, range.length, textView.verticalOffset(range.location)});
    return matches;
}

void SectionTextViewEditor::highlight(const QList<SearchMatch> &matches, const std::optional<SearchMatch> &selectedMatch,
                                      bool refreshTextView) {
    if (!m_sectionController || !m_sectionController->textViewIsPopulated()) {
        hasSearchMatches = false;
        return;
    }
    const auto textStorage = requireSectionTextView().getTextStorage();
    const QString key = rawValue(InlineMetadata::AttributeKey::searchMatch);
    for (qsizetype at = 0; at < textStorage->length();) {
        platform::Range run;
        const bool present = textStorage->attribute(key, at, &run).isValid();
        if (present) {
            textStorage->removeAttribute(key, run);
            // Clearing a mark is an edit as well, so its paragraph is recorded for the refresh.
            addParagraphEdits(run);
        }
        // Steps past the run, and by at least one character, so the loop ends even if a run comes
        // back empty.
        at = std::max(run.end(), at + 1);
    }
    for (const SearchMatch &match : matches) {
        const platform::Range range(match.textRangeLocation, match.textRangeLength);
        // A match may have been made for an earlier text; a range that no longer fits is skipped,
        // such as {8, 5} in 10 characters.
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
