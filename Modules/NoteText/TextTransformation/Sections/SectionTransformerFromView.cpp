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

/// What a read-back has found so far.
struct SectionTransformer::ViewReading {
    ViewReading(const platform::FastStringMap<Paragraph> &stored, const FastStringSet &edited)
        : stored(stored), edited(edited) {}
    /// The stored paragraphs a view paragraph may be taken over from.
    const platform::FastStringMap<Paragraph> &stored;
    const FastStringSet &edited;
    bool takesOver = false;
    bool collectingReread = false;
    QList<Paragraph> paragraphs;
    FastStringSet placed;
    FastStringSet takenOver;
    QSet<QString> reread;
    qsizetype lastSharedIndex = -1;
};

namespace {

/// A stored paragraph as it is taken over: without selection marks.
Paragraph takenOverParagraph(Paragraph paragraph) {
    const AttributedString content = paragraph.contentText();
    if (orvex::firstMatch(content, selectionKey())) {
        MutableAttributedString unmarked(content);
        unmarked.removeAttribute(selectionKey(), unmarked.wholeRange());
        paragraph.setContentText(unmarked);
    }
    return paragraph;
}

/// The note's empty last paragraph, `last`, has no line of its own: the
/// view shows it as nothing after the line feed ending the line before it,
/// and no reading finds it. While the view ends so (or shows nothing at
/// all) the paragraph stays the note's last, under its identifier, after
/// everything read; renumbered with the others, it is written at its new
/// place. A view that no longer ends in a line feed shows no such
/// paragraph: it leaves the note, and is named with the edited paragraphs so
/// that a store writing only those removes it rather than keeping it at its
/// old place, in the middle of whatever came before it since.
void settleUnshownLastParagraph(QList<Paragraph> &paragraphs, const Paragraph &last, const QString &view,
                                QSet<QString> *editedParagraphIdentifiers) {
    if (view.isEmpty() || platform::isParagraphSeparator(view.back().unicode()))
        paragraphs.append(takenOverParagraph(last));
    else if (editedParagraphIdentifiers)
        editedParagraphIdentifiers->insert(last.identifier());
}

/// Whether `paragraphs` ends in an empty paragraph a reading may not have found.
bool endsInEmptyParagraph(const QList<Paragraph> &paragraphs) {
    return !paragraphs.isEmpty() && paragraphs.constLast().contentText().isEmpty();
}

} // namespace

void SectionTransformer::readViewParagraphs(ViewReading &reading, const AttributedString &view,
                                            const QList<platform::ParagraphRange> &ranges) {
    const std::shared_ptr<TransformContext> context = transformContext();
    for (const platform::ParagraphRange &range : ranges) {
        if (reading.takesOver) {
            const std::optional<QString> identifier = viewtext::identifierIn(view, range.range);
            // A paragraph shown twice is read back even when unreported, so
            // that its second showing gets an identifier of its own.
            if (identifier && !reading.edited.contains(*identifier) && !reading.placed.contains(*identifier) &&
                !reading.takenOver.contains(*identifier)) {
                const auto found = reading.stored.find(*identifier);
                if (found != reading.stored.cend()) {
                    reading.paragraphs.append(takenOverParagraph(found->second));
                    reading.takenOver.insert(*identifier);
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
        if (reading.collectingReread)
            reading.reread.insert(paragraph.identifier());

        QList<Paragraph> &paragraphs = reading.paragraphs;
        if (reading.placed.contains(paragraph.identifier()) || reading.takenOver.contains(paragraph.identifier())) {
            const QString shared = paragraph.identifier();
            // Every line of a long insertion comes in with the identifier of
            // the paragraph at the caret: the one that showing is found at
            // once instead of by a walk over every paragraph read so far.
            // Identifiers are unique among `paragraphs`, so a hit is exact.
            const qsizetype earlierIndex =
                reading.lastSharedIndex >= 0 && reading.lastSharedIndex < paragraphs.size() &&
                        paragraphs.at(reading.lastSharedIndex).identifier() == shared
                    ? reading.lastSharedIndex
                    : indexOfIdentifier(paragraphs, shared);
            reading.lastSharedIndex = earlierIndex;
            paragraph.setIdentifier(newRecordIdentifier());
            if (reading.collectingReread)
                reading.reread.insert(paragraph.identifier());
            if (context->behaviorFlags().newlineWasAdded && earlierIndex >= 0) {
                Paragraph earlier = paragraphs.at(earlierIndex);
                if (applySplitRules(earlier, paragraph)) {
                    paragraphs.removeAt(earlierIndex);
                    reading.placed.erase(shared);
                    reading.takenOver.erase(shared);
                } else {
                    paragraphs[earlierIndex] = earlier;
                }
            }
        }
        if (orvex::firstMatch(paragraph.contentText(), selectionKey()))
            context->mutableResults().selectionMarkedParagraphs.insert(paragraph.identifier());
        reading.placed.insert(paragraph.identifier());
        paragraphs.append(paragraph);
    }
}

Section SectionTransformer::finishReading(QList<Paragraph> &paragraphs, const Section &existingSection,
                                          QSet<QString> *editedParagraphIdentifiers, const QSet<QString> &reread) {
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
    if (editedParagraphIdentifiers) {
        editedParagraphIdentifiers->unite(orvex::updatePriorities(paragraphs));
        editedParagraphIdentifiers->unite(reread);
    } else {
        // Renumbered as `updatePriorities` does, without the set of every
        // paragraph renumbered that nobody asked for (all of a note read in).
        float next = 0;
        for (Paragraph &paragraph : paragraphs) {
            if (!(paragraph.priority() == next))
                paragraph.setPriority(next);
            next += 1;
        }
    }
    Section result = existingSection;
    result.setParagraphs(paragraphs);
    return result;
}

Section SectionTransformer::transformFromView(const AttributedString &viewString, const Section &existingSection,
                                              std::optional<QSet<QString>> &editedParagraphIdentifiers) {
    const std::shared_ptr<TransformContext> context = transformContext();
    context->mutableResults().paragraphChildrenWereAlteredByMarkdown = false;
    context->mutableResults().selectionMarkedParagraphs.clear();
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
    // Only a caller that asks which paragraphs were read again gets them: for
    // a note read whole it would be a set of every identifier.
    ViewReading reading{stored, edited};
    reading.takesOver = editedParagraphIdentifiers && !stored.empty();
    reading.collectingReread = editedParagraphIdentifiers.has_value();
    QList<platform::ParagraphRange> ranges =
        view.isEmpty() ? QList<platform::ParagraphRange>() : platform::paragraphRanges(view.string());
    // Sized once: growing these sets paragraph by paragraph dominated long notes.
    reading.placed.reserve(size_t(ranges.size()));
    if (reading.takesOver)
        reading.takenOver.reserve(size_t(ranges.size()));
    readViewParagraphs(reading, view, ranges);
    const QList<Paragraph> &existing = existingSection.paragraphs();
    if (endsInEmptyParagraph(existing) && !reading.placed.contains(existing.constLast().identifier()) &&
        !reading.takenOver.contains(existing.constLast().identifier()))
        settleUnshownLastParagraph(reading.paragraphs, existing.constLast(), viewString.string(),
                                   editedParagraphIdentifiers ? &*editedParagraphIdentifiers : nullptr);
    // What only the reading needed goes before the note is made of the
    // paragraphs: for a long note they are an entry per paragraph each.
    ranges = QList<platform::ParagraphRange>();
    view = MutableAttributedString();
    reading.placed = FastStringSet();
    reading.takenOver = FastStringSet();
    return finishReading(reading.paragraphs, existingSection,
                         editedParagraphIdentifiers ? &*editedParagraphIdentifiers : nullptr, reading.reread);
}

std::optional<Section> SectionTransformer::transformFromViewAround(const AttributedString &viewString,
                                                                  const Section &existingSection,
                                                                  QSet<QString> &editedParagraphIdentifiers,
                                                                  Range changedRange,
                                                                  const std::optional<QSet<QString>> &possiblyMarked) {
    const QString &string = viewString.string();
    const QList<Paragraph> &existing = existingSection.paragraphs();
    const qsizetype length = string.size();
    if (existing.isEmpty() || changedRange.location < 0 || changedRange.end() > length)
        return std::nullopt;
    // The whole paragraphs the changes touch; the view before and after them
    // shows the note's paragraphs before and after them, one for one.
    const Range around = platform::paragraphRange(string, changedRange);
    // Reading most of the note around the changes costs as much as reading it all.
    if (around.length > length / 2 || !viewtext::objectsLeaveWindowAlone(viewString, around, editedParagraphIdentifiers))
        return std::nullopt;
    const std::optional<AroundWindow> found = windowAround(viewString, around, existing);
    if (!found)
        return std::nullopt;
    const qsizetype before = found->begin;
    const qsizetype windowEnd = found->end;
    // An empty last paragraph the view has no line for is not among the
    // paragraphs behind the edits: it comes after them all.
    const qsizetype shownEnd = found->shownEnd;

    MutableAttributedString view(viewString.attributedSubstring(around));
    const QList<platform::ParagraphRange> ranges =
        view.isEmpty() ? QList<platform::ParagraphRange>() : platform::paragraphRanges(view.string());
    // The paragraphs the changes may have touched, by identifier; one shown
    // or reported there that the note holds outside them would make this
    // read differ from a whole one.
    FastStringSet window;
    window.reserve(size_t(windowEnd - before));
    for (qsizetype index = before; index < windowEnd; ++index)
        window.insert(existing.at(index).identifier());
    FastStringSet strangers;
    for (const platform::ParagraphRange &range : ranges) {
        if (const std::optional<QString> identifier = viewtext::identifierIn(view, range.range);
            identifier && !window.contains(*identifier))
            strangers.insert(*identifier);
    }
    for (const QString &identifier : std::as_const(editedParagraphIdentifiers))
        if (!window.contains(identifier))
            strangers.insert(identifier);
    if (!strangers.empty()) {
        for (qsizetype index = 0; index < existing.size(); ++index) {
            if (index == before)
                index = windowEnd;
            if (index < existing.size() && strangers.contains(existing.at(index).identifier()))
                return std::nullopt;
        }
    }

    const std::shared_ptr<TransformContext> context = transformContext();
    context->mutableResults().paragraphChildrenWereAlteredByMarkdown = false;
    context->mutableResults().selectionMarkedParagraphs.clear();
    context->setExistingSection(existingSection);
    const std::optional<QSet<QString>> reported = editedParagraphIdentifiers;
    for (const std::shared_ptr<ParagraphClusterWidgetTransformer> &transformer : clusterTransformersForPass())
        transformer->transformFromView(view, reported);
    const QList<platform::ParagraphRange> readRanges =
        view.isEmpty() ? QList<platform::ParagraphRange>() : platform::paragraphRanges(view.string());

    platform::FastStringMap<Paragraph> stored;
    stored.reserve(size_t(windowEnd - before));
    for (qsizetype index = before; index < windowEnd; ++index)
        stored.try_emplace(existing.at(index).identifier(), existing.at(index));
    const FastStringSet edited = platform::fastStringSet(editedParagraphIdentifiers);
    ViewReading reading{stored, edited};
    reading.takesOver = true;
    reading.collectingReread = true;
    reading.placed.reserve(size_t(readRanges.size()));
    reading.takenOver.reserve(size_t(readRanges.size()));
    readViewParagraphs(reading, view, readRanges);
    // Outside the changes the note's own paragraphs, taken over as a whole
    // read takes over every paragraph nothing reported.
    // Only paragraphs an earlier read-back took from the view can carry
    // selection marks still: when the caller knows which, only those are looked at.
    const FastStringSet marked = possiblyMarked ? platform::fastStringSet(*possiblyMarked) : FastStringSet();
    const auto takeOver = [&](const Paragraph &paragraph) {
        if (possiblyMarked && marked.empty())
            return paragraph;
        return !possiblyMarked || marked.contains(paragraph.identifier()) ? takenOverParagraph(paragraph) : paragraph;
    };
    QList<Paragraph> paragraphs;
    paragraphs.reserve(before + reading.paragraphs.size() + (shownEnd - windowEnd));
    for (qsizetype index = 0; index < before; ++index)
        paragraphs.append(takeOver(existing.at(index)));
    paragraphs.append(reading.paragraphs);
    for (qsizetype index = windowEnd; index < shownEnd; ++index)
        paragraphs.append(takeOver(existing.at(index)));
    // The note's empty last paragraph, which has no line of its own, as a
    // whole read settles it: behind the edits it is still where it was,
    // after a line feed ending the view; among them it may be gone.
    if (shownEnd < existing.size())
        paragraphs.append(takeOver(existing.constLast()));
    else if (windowEnd == existing.size() && endsInEmptyParagraph(existing) &&
             !reading.placed.contains(existing.constLast().identifier()) &&
             !reading.takenOver.contains(existing.constLast().identifier()))
        settleUnshownLastParagraph(paragraphs, existing.constLast(), string, &editedParagraphIdentifiers);
    return finishReading(paragraphs, existingSection, &editedParagraphIdentifiers, reading.reread);
}

} // namespace ondrix
