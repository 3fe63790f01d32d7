/*
 * Finds the run and the on-screen box of a token, and answers questions about tags in the
 * selection or in a paragraph. The answers are read from the attributes in the view's text storage
 * at the time of the call; nothing is cached here. The one edit, turning the selection into a tag,
 * is handed to applyInlineMetadataInSelection.
 */
#include "Models/InlineMetadata.h"
#include "OrvexFoundation/Core/StringAttribute.h"
#include "Platform/Text/StringUtilities.h"
#include "Platform/Values/AttributedString.h"
#include "Editing/SectionTextLayout.h"
#include "Editing/SectionTextViewEditor.h"
#include "Editing/SectionTextViewProtocol.h"
#include "TextTransformation/Tokens/TextToken.h"

namespace ondrix {

std::optional<std::pair<platform::Range, QRectF>> SectionTextViewEditor::extent(const QString &ofAttribute,
                                                                               qsizetype atCharacterLocation) const {
    const SectionTextViewProtocol &textView = requireSectionTextView();
    const auto textStorage = textView.getTextStorage();
    if (atCharacterLocation < 0 || atCharacterLocation >= textStorage->length())
        return std::nullopt;
    platform::Range run;
    if (!textStorage->attribute(ofAttribute, atCharacterLocation, &run, textStorage->wholeRange()).isValid())
        return std::nullopt;
    QRectF rectangle;
    // Unites the character boxes from run.location up to, but not including, run.end(). A null
    // rectangle means that no box has been collected yet, so the first one is taken as it is. A
    // run that wraps over two lines gives one box around both parts.
    for (qsizetype at = run.location; at < run.end(); ++at)
        rectangle = rectangle.isNull() ? textView.getLayout().boundingRect(at)
                                       : rectangle.united(textView.getLayout().boundingRect(at));
    return std::pair{run, rectangle};
}

std::optional<std::pair<platform::Range, QRectF>> SectionTextViewEditor::tokenExtent(qsizetype atCharacterLocation) const {
    return extent(TextToken::attributeName(), atCharacterLocation);
}

void SectionTextViewEditor::changeSelectionToTag() {
    applyInlineMetadataInSelection(rawValue(InlineMetadata::AttributeKey::tag), true);
}

bool SectionTextViewEditor::canChangeSelectionToTag() const {
    const SectionTextViewProtocol &textView = requireSectionTextView();
    const platform::Range selection = textView.selectedRange();
    // A caret qualifies without a look at the text. A real selection needs at least one character
    // that is not white space, so a selected space and line break are refused.
    if (selection.length == 0)
        return true;
    const auto textStorage = textView.getTextStorage();
    const platform::Range within = selection.intersection(textStorage->wholeRange());
    return !textStorage->string().mid(within.location, within.length).trimmed().isEmpty();
}

bool SectionTextViewEditor::paragraph(qsizetype atLocation, const QString &containsTag) const {
    const auto textStorage = requireSectionTextView().getTextStorage();
    // The position just past the last character is accepted, since a caret can stand there. If the
    // paragraph there is empty, the loop below does not run and the answer is false.
    if (atLocation < 0 || atLocation > textStorage->length())
        return false;
    const QString key = rawValue(InlineMetadata::AttributeKey::tag);
    const platform::Range paragraph = platform::paragraphRange(textStorage->string(), atLocation);
    for (qsizetype at = paragraph.location; at < paragraph.end();) {
        platform::Range run;
        const QVariant value = textStorage->attribute(key, at, &run);
        if (value.isValid())
            if (const auto metadata = InlineMetadata::withStringAttributeValue(orvex::StringAttribute(key, value)))
                if (const auto tag = metadata->tagPayload(); tag && tag->name == containsTag)
                    return true;
        // Goes from run to run: a run found at 12 that ends at 15 continues the scan at 15. The
        // floor of at + 1 keeps the loop moving even if the run comes back empty.
        at = std::max(run.end(), at + 1);
    }
    return false;
}

} // namespace ondrix
