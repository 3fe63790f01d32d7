// Reading view text back into a note.
#include <QSet>
#include "Models/DocumentPart.h"
#include "Models/InlineMetadata.h"
#include "Models/Paragraph.h"
#include "Models/Section.h"
#include "OrvexFoundation/Core/AttributeCorrespondence.h"
#include "OrvexFoundation/Core/Prioritizable.h"
#include "OrvexFoundation/Text/AttributedStringUtilities.h"
#include "OrvexFoundation/Text/RangeUtilities.h"
#include "Platform/Core/FastStringHash.h"
#include "Platform/Values/AttributedString.h"
#include "Platform/Text/StringUtilities.h"
#include "Models/InlineStyle.h"
#include "Models/ParagraphStyle.h"
#include "TextTransformation/Sections/SectionTransformer.h"
#include "TextTransformation/Sections/SectionViewText.h"
#include "TextTransformation/StyleSheets/SectionStyleSheet.h"
#include "TextTransformation/Transformers/ParagraphTransformer.h"
#include "TextTransformation/Transformers/TransformContext.h"
#include "TextTransformation/Widgets/ParagraphClusterWidgetTransformer.h"

namespace ondrix {

using platform::AttributedString;
using platform::FastStringSet;
using platform::MutableAttributedString;
using platform::Range;

namespace {

const QString &selectionKey() {
    static const QString key = orvex::attributedStringKey(InlineMetadata::AttributeKey::selection);
    return key;
}

// A paragraph's text as the return-key rules judge it: without insertion
// placeholders and without newlines at its ends. Spaces count as content.
bool isBlankForSplit(const Paragraph &paragraph) {
    QString text = paragraph.contentText().string();
    text.remove(ParagraphTransformer::insertionPointPlaceholder());
    const Range trimmed = orvex::trimCharacterRange(text, platform::wholeRange(text), orvex::isNewlineCharacter);
    return trimmed.length == 0;
}

quint64 levelOf(const ParagraphStyle &style) {
    return style.indentationLevel().value_or(0);
}

void removeInlineStyles(Paragraph &paragraph) {
    MutableAttributedString content(paragraph.contentText());
    for (const QString &key : InlineStyles::allAttributeNames())
        content.removeAttribute(key, content.wholeRange());
    paragraph.setContentText(content);
}

// A return typed inside `earlier` left `later` with the same identifier:
// decide the styles of both as the user expects from the return key.
// Returns whether `earlier` is to leave the note (an empty list item ends
// the list).
bool applySplitRules(Paragraph &earlier, Paragraph &later) {
    const ParagraphStyle style = earlier.paragraphStyle();
    const bool earlierBlank = isBlankForSplit(earlier);
    const bool laterBlank = isBlankForSplit(later);
    switch (style.styleCase()) {
    case ParagraphStyle::Case::heading:
        if (earlierBlank && !laterBlank) {
            later.setParagraphStyle(style);
            earlier.setParagraphStyle(ParagraphStyle::body(0));
        } else {
            later.setParagraphStyle(ParagraphStyle::body(0));
        }
        return false;
    case ParagraphStyle::Case::list:
    case ParagraphStyle::Case::checklist:
        if (earlierBlank && laterBlank) {
            const std::optional<ParagraphStyle> outdented =
                levelOf(style) > 0 ? style.paragraphStyleAfterChangingIndentationLevel(-1) : std::nullopt;
            later.setParagraphStyle(outdented.value_or(ParagraphStyle::body(0)));
            return true;
        }
        if (earlierBlank) {
            later.setParagraphStyle(style);
            return false;
        }
        later.setParagraphStyle(style.styleCase() == ParagraphStyle::Case::checklist
                                    ? ParagraphStyle::checklist(levelOf(style), false)
                                    : style);
        // The new, empty item starts without the styles of the text before it.
        if (laterBlank)
            removeInlineStyles(later);
        return false;
    case ParagraphStyle::Case::body:
    case ParagraphStyle::Case::preformatted:
        later.setParagraphStyle(style);
        return false;
    }
    return false;
}

// The line feed (or CR, CR LF, U+0085, U+2029) that ended the paragraph on screen.
void removeTerminator(Paragraph &paragraph) {
    const AttributedString content = paragraph.contentText();
    const QString string = content.string();
    qsizetype width = 0;
    if (string.endsWith(QStringLiteral("\r\n")))
        width = 2;
    else if (!string.isEmpty() && platform::isParagraphSeparator(string.back().unicode()))
        width = 1;
    if (width == 0)
        return;
    // A newline that exists only in storage (a table cell's last line ends
    // in one) is part of the stored text: for an empty cell it is all that
    // carries the cell's table metadata.
    if (content.attribute(rawValue(InlineMetadata::AttributeKey::removedInView), string.size() - 1).isValid())
        return;
    MutableAttributedString trimmed(content);
    trimmed.deleteCharacters(Range(string.size() - width, width));
    paragraph.setContentText(trimmed);
}

qsizetype indexOfIdentifier(const QList<Paragraph> &paragraphs, const QString &identifier) {
    for (qsizetype index = 0; index < paragraphs.size(); ++index) {
        if (paragraphs.at(index).identifier() == identifier)
            return index;
    }
    return -1;
}

} // namespace

Section SectionTransformer::transformFromView(const AttributedString &viewString, const Section &existingSection,
                                              std::optional<QSet<QString>> &editedParagraphIdentifiers) {
    const std::shared_ptr<TransformContext> context = transformContext();
    context->mutableResults().paragraphChildrenWereAlteredByMarkdown = false;
    context->setExistingSection(existingSection);

    // The lookups below run for every paragraph of the note on every keystroke.
    platform::FastStringMap<Paragraph> stored;
    if (editedParagraphIdentifiers) {
        stored.reserve(size_t(existingSection.paragraphs().size()));
        for (const Paragraph &paragraph : existingSection.paragraphs())
            stored.try_emplace(paragraph.identifier(), paragraph);
    }

    MutableAttributedString view(viewString);
    for (const std::shared_ptr<ParagraphClusterWidgetTransformer> &transformer : clusterTransformersForPass())
        transformer->transformFromView(view, editedParagraphIdentifiers);

    // Taken after the cluster transformers, which may add to it.
    const FastStringSet edited =
        editedParagraphIdentifiers ? platform::fastStringSet(*editedParagraphIdentifiers) : FastStringSet();
    QList<Paragraph> paragraphs;
    FastStringSet placed;
    FastStringSet takenOver;
    // Only a caller that asks which paragraphs were read again gets them: for
    // a note read whole it would be a set of every identifier.
    QSet<QString> reread;
    const bool collectingReread = editedParagraphIdentifiers.has_value();
    const QList<platform::ParagraphRange> ranges =
        view.isEmpty() ? QList<platform::ParagraphRange>() : platform::paragraphRanges(view.string());
    // Sized once: growing these sets paragraph by paragraph dominated long notes.
    placed.reserve(size_t(ranges.size()));
    if (editedParagraphIdentifiers && !stored.empty())
        takenOver.reserve(size_t(ranges.size()));
    qsizetype lastSharedIndex = -1;
    for (const platform::ParagraphRange &range : ranges) {
        if (editedParagraphIdentifiers && !stored.empty()) {
            const std::optional<QString> identifier = viewtext::identifierIn(view, range.range);
            // A paragraph shown twice is read back even when unreported, so
            // that its second showing gets an identifier of its own.
            if (identifier && !edited.contains(*identifier) && !placed.contains(*identifier) &&
                !takenOver.contains(*identifier)) {
                const auto found = stored.find(*identifier);
                if (found != stored.cend()) {
                    Paragraph paragraph = found->second;
                    const AttributedString content = paragraph.contentText();
                    if (orvex::firstMatch(content, selectionKey())) {
                        MutableAttributedString unmarked(content);
                        unmarked.removeAttribute(selectionKey(), unmarked.wholeRange());
                        paragraph.setContentText(unmarked);
                    }
                    paragraphs.append(paragraph);
                    takenOver.insert(*identifier);
                    continue;
                }
            }
        }

        // The paragraph is read with its terminator, which carries the
        // identity and style of an empty paragraph; its text ends before it.
        MutableAttributedString text(view.attributedSubstring(range.range));
        if (context->behaviorFlags().repairMissingInlineStyleAttributes)
            sectionStyleSheet()->repairInlineStylesAttributes(text, text.wholeRange());
        ParagraphTransformer paragraphTransformer(sectionStyleSheet(), attributeTransformersForPass());
        paragraphTransformer.setTransformContext(context);
        Paragraph paragraph = paragraphTransformer.transformFromView(text);
        removeTerminator(paragraph);
        if (collectingReread)
            reread.insert(paragraph.identifier());

        if (placed.contains(paragraph.identifier()) || takenOver.contains(paragraph.identifier())) {
            const QString shared = paragraph.identifier();
            // Every line of a long insertion comes in with the identifier of
            // the paragraph at the caret: the one that showing is found at
            // once instead of by a walk over every paragraph read so far.
            // Identifiers are unique among `paragraphs`, so a hit is exact.
            const qsizetype earlierIndex =
                lastSharedIndex >= 0 && lastSharedIndex < paragraphs.size() &&
                        paragraphs.at(lastSharedIndex).identifier() == shared
                    ? lastSharedIndex
                    : indexOfIdentifier(paragraphs, shared);
            lastSharedIndex = earlierIndex;
            paragraph.setIdentifier(newRecordIdentifier());
            if (collectingReread)
                reread.insert(paragraph.identifier());
            if (context->behaviorFlags().newlineWasAdded && earlierIndex >= 0) {
                Paragraph earlier = paragraphs.at(earlierIndex);
                if (applySplitRules(earlier, paragraph)) {
                    paragraphs.removeAt(earlierIndex);
                    placed.erase(shared);
                    takenOver.erase(shared);
                } else {
                    paragraphs[earlierIndex] = earlier;
                }
            }
        }
        placed.insert(paragraph.identifier());
        paragraphs.append(paragraph);
    }

    // Stamped with the note's identifiers and numbered here, while the list
    // and the paragraphs read above are this function's alone: done on the
    // note's copy, each step would copy every paragraph while the previous
    // version is still held (three copies of a long note at once).
    const std::optional<QString> storeIdentifier = existingSection.storeIdentifier();
    const std::optional<QString> sectionIdentifier = existingSection.identifier();
    for (Paragraph &paragraph : paragraphs) {
        if (paragraph.storeIdentifier() != storeIdentifier)
            paragraph.setStoreIdentifier(storeIdentifier);
        if (paragraph.sectionIdentifier() != sectionIdentifier)
            paragraph.setSectionIdentifier(sectionIdentifier);
    }
    const QSet<QString> reprioritized = orvex::updatePriorities(paragraphs);
    Section result = existingSection;
    result.setParagraphs(paragraphs);

    if (editedParagraphIdentifiers) {
        editedParagraphIdentifiers->unite(reprioritized);
        editedParagraphIdentifiers->unite(reread);
    }
    return result;
}

} // namespace ondrix
