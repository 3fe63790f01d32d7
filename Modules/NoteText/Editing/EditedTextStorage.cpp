/*
 * Keeps two separate records about one shared text: a single range covering what has changed,
 * updated through an edit observation, and a list of edits that name paragraphs by identifier,
 * which callers add. addParagraphEdits can read the identifiers from a range of the text;
 * editedParagraphsText goes the other way and collects the named paragraphs as they stand now.
 * Both of these steps need a non-null storage.
 */
#include "Editing/EditedTextStorage.h"

#include <algorithm>
#include "OrvexFoundation/Logging/Logger.h"
#include "Platform/Text/StringUtilities.h"
#include "Platform/Values/AttributedString.h"
#include "Platform/Values/AttributedStringEditObservation.h"
#include "TextTransformation/Sections/SectionViewText.h"

namespace ondrix {

using platform::Range;

namespace {

// The type is tested first because toString() would also turn a number into text; a run without
// the attribute gives no identifier either.
std::optional<QString> identifierOf(const QVariant &value) {
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

} // namespace

EditedTextStorage::EditedTextStorage(std::shared_ptr<platform::MutableAttributedString> textStorage)
    : m_textStorage(std::move(textStorage)) {
    if (!m_textStorage)
        return;
    // The whole text counts as changed at the start. The callback below captures `this`, so the
    // object must stay at its address while the observation lives.
    m_changedSinceShown = m_textStorage->wholeRange();
    m_observation = std::make_unique<platform::AttributedStringEditObservation>(
        m_textStorage, [this](const platform::AttributedStringEdit &edit) { noteChange(edit.range, edit.changeInLength); });
}

EditedTextStorage::~EditedTextStorage() = default;

void EditedTextStorage::noteChange(Range range, qsizetype changeInLength) {
    if (!m_changedSinceShown) {
        m_changedSinceShown = range;
        return;
    }
    // The changed range so far, carried over this edit: its end moves with
    // the text behind the edit, or onto the edit's end when the edit took it.
    const Range changed = *m_changedSinceShown;
    // `range` is in the text after the edit; this is the end of the replaced part in the text
    // before it. Say 2 to 8 had changed and 4 to 6 is replaced by five characters: the range is 4
    // to 9, the change +3 and this end 6. As 8 lies behind 6 it moves to 11, and the result is 2
    // to 11. Had the old end been 5, inside the replaced part, it would become 9.
    const qsizetype replacedEnd = range.end() - changeInLength;
    qsizetype changedEnd = changed.end();
    if (changedEnd >= replacedEnd && changedEnd > range.location)
        changedEnd += changeInLength;
    else if (changedEnd > range.location)
        changedEnd = range.end();
    // The old start needs no shift: if it lies behind the edit, the edit's start is smaller and
    // wins. Unchanged text between two distant edits is included, since one range must span both.
    const qsizetype start = std::min(changed.location, range.location);
    const qsizetype end = std::max(changedEnd, range.end());
    m_changedSinceShown = Range(start, end - start);
}

QSet<QString> EditedTextStorage::editedParagraphIdentifiers() const {
    QSet<QString> identifiers;
    for (const Edit &edit : m_edits)
        identifiers.insert(edit.paragraphIdentifier);
    return identifiers;
}

void EditedTextStorage::add(const QList<Edit> &edits) {
    m_edits.append(edits);
}

void EditedTextStorage::addParagraphEdits(Range forParagraphsIn) {
    const qsizetype length = m_textStorage->length();
    // Clamping accepts a range that no longer fits: in a text of 10, location 8 with length 5 ends
    // at 10, and a negative length counts as 0. The end is clamped from `start`, so the range
    // cannot be inverted.
    const qsizetype start = std::clamp<qsizetype>(forParagraphsIn.location, 0, length);
    const qsizetype end = std::clamp<qsizetype>(forParagraphsIn.location + std::max<qsizetype>(forParagraphsIn.length, 0),
                                                start, length);
    const Range paragraphs = platform::paragraphRange(m_textStorage->string(), Range(start, end - start));
    QList<QString> identifiers;
    m_textStorage->enumerateAttribute(viewtext::paragraphIdentifierKey(), paragraphs, {}, [&](const QVariant &value, Range, bool &) {
        if (const std::optional<QString> identifier = identifierOf(value))
            identifiers.append(*identifier);
    });
    addParagraphEdits(identifiers);
}

void EditedTextStorage::addParagraphEdits(const QList<QString> &forParagraphIdentifiers) {
    for (const QString &identifier : forParagraphIdentifiers)
        m_edits.append(Edit{identifier});
}

// Empties only the list of paragraph edits; the changed range stays as it is.
void EditedTextStorage::clearEdits() {
    orvex::Log().trace([] { return QStringLiteral("Clearing edits in EditedTextStorage"); });
    m_edits.clear();
}

// The result follows the order of the text, not that of the edits. A paragraph edited several
// times appears once, and an identifier no longer in the text adds nothing.
platform::AttributedString EditedTextStorage::editedParagraphsText() const {
    const QSet<QString> edited = editedParagraphIdentifiers();
    platform::MutableAttributedString text;
    if (m_textStorage->isEmpty() || edited.isEmpty())
        return text;
    for (const platform::ParagraphRange &paragraph : platform::paragraphRanges(m_textStorage->string())) {
        const std::optional<QString> identifier = viewtext::identifierIn(*m_textStorage, paragraph.range);
        if (identifier && edited.contains(*identifier))
            text.append(m_textStorage->attributedSubstring(paragraph.range));
    }
    return text;
}

} // namespace ondrix
