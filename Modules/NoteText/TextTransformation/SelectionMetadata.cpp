/*
 * Stores a selection as marks on the characters and later rebuilds it from where those characters
 * now lie. The marks go on before a transformation, are read after it, and can then be removed;
 * all three steps share one attribute key. Reading walks the runs in text order and carries a
 * provisional range from one to the next.
 */
#include "TextTransformation/SelectionMetadata.h"

#include "Models/InlineMetadata.h"
#include "Models/InlineMetadataText.h"
#include "OrvexFoundation/Core/AttributeCorrespondence.h"
#include "OrvexFoundation/Core/StringAttribute.h"
#include "Platform/Values/AttributedString.h"

namespace ondrix {

using platform::Range;
using Status = InlineMetadata::SelectionStatus;

namespace {

const QString &selectionMetadataKey() {
    static const QString key = orvex::attributedStringKey(InlineMetadata::AttributeKey::selection);
    return key;
}

// A missing value and metadata without a selection payload both come back as none, which the
// reader treats as unmarked text.
std::optional<Status> statusOf(const QVariant &value) {
    if (!value.isValid())
        return std::nullopt;
    const std::optional<InlineMetadata> metadata =
        InlineMetadata::withStringAttributeValue(orvex::StringAttribute(selectionMetadataKey(), value));
    return metadata ? metadata->selectionPayload() : std::nullopt;
}

} // namespace

void applySelectionMetadata(platform::MutableAttributedString &text, Range selectedRange) {
    const qsizetype length = text.length();
    // Empty stretches get no mark. In ten characters, selection 3 to 7 marks 0 to 3, 3 to 7 and 7
    // to 10; an empty text gets none, so no selection can be read back.
    if (selectedRange.location > 0)
        addInlineMetadata(text, InlineMetadata::selection(Status::precedingSelection), Range(0, selectedRange.location));
    if (selectedRange.length > 0)
        addInlineMetadata(text, InlineMetadata::selection(Status::selected), selectedRange);
    if (selectedRange.end() < length)
        addInlineMetadata(text, InlineMetadata::selection(Status::trailingSelection),
                          Range(selectedRange.end(), length - selectedRange.end()));
}

std::optional<Range> selectedRangeCorrespondingToSelectionMetadata(const platform::AttributedString &text) {
    std::optional<Range> found;
    text.enumerateAttribute(selectionMetadataKey(), text.wholeRange(), {}, [&](const QVariant &value, Range run, bool &stop) {
        const std::optional<Status> status = statusOf(value);
        if (!status) {
            // Text a transformation inserted: a collapsed selection right
            // before it moves past it.
            if (found && found->length == 0 && found->location == run.location)
                found = Range(run.end(), 0);
            return;
        }
        switch (*status) {
        case Status::precedingSelection:
            // A provisional insertion point. With two characters inserted unmarked at 3, it moves
            // from 3 to 5 before the trailing run ends the search.
            found = Range(run.end(), 0);
            break;
        case Status::selected:
            // The union also takes in unmarked text between selected runs: 3 to 5 and 6 to 8 give
            // 3 to 8.
            found = found ? found->united(run) : run;
            break;
        case Status::trailingSelection:
            // Nothing was marked before this run, so the insertion point stood at the start of the
            // marked text.
            if (!found)
                found = Range(run.location, 0);
            stop = true;
            break;
        case Status::ignored:
            // Ignored runs extend a range already found but never begin one.
            if (found)
                found = found->united(run);
            break;
        }
    });
    return found;
}

void removeSelectionMetadata(platform::MutableAttributedString &text) {
    text.removeAttribute(selectionMetadataKey(), text.wholeRange());
}

} // namespace ondrix
