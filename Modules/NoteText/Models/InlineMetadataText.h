#pragma once
#include "OndrixNoteTextExport.h"
#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include "Models/InlineMetadata.h"
#include "OrvexFoundation/Text/SearchDirection.h"
#include "Platform/Values/AttributedString.h"

namespace orvex {
class StringAttribute;
}

namespace ondrix {

// How note text is read and written through its inline metadata. Content is
// the text without its decorative runs (list markers, the insertion-point
// placeholder); normalisation strips the platform's display attributes
// (names beginning with "NS", "UI" or "_") and, on request, the temporary
// metadata (selection, search matches, insertion-point placeholder).

/// Total length of the content runs.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT qsizetype contentLength(const platform::AttributedString &text);
/// The characters of the content runs, in order.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT QString content(const platform::AttributedString &text);
/// Calls `body` with the range of each content run, in text order; each
/// stretch of equal attributes arrives once.
ONDRIX_NOTE_TEXT_EXPORT void enumerateContent(const platform::AttributedString &text, const std::function<void(platform::Range range)> &body);
/// The content runs with their attributes.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT platform::AttributedString attributedContent(const platform::AttributedString &text);
/// A copy with the same characters, without the platform's display
/// attributes and, when `removingTemporaryAttributes`, without the temporary
/// metadata. Never fails.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT platform::MutableAttributedString attributeNormalized(const platform::AttributedString &text,
                                                                    bool removingTemporaryAttributes);
/// Whether both texts have the same content with the same attributes once
/// normalised without temporary metadata.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT bool isContentEquivalent(const platform::AttributedString &text, const platform::AttributedString &to);

/// Calls `body` with each run of `key`'s attribute inside `in` (the whole
/// text when none), in text order, when its value reads as metadata.
ONDRIX_NOTE_TEXT_EXPORT void enumerateInlineMetadata(const platform::AttributedString &text, InlineMetadata::AttributeKey key,
                             const std::optional<platform::Range> &in,
                             const std::function<void(platform::Range range, const InlineMetadata &metadata)> &body);
/// The metadata of one key at a location; none at or past the end.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT std::optional<InlineMetadata> inlineMetadata(const platform::AttributedString &text,
                                                           InlineMetadata::AttributeKey key, qsizetype atLocation);
/// The identifier of the paragraph that holds a location (clamped to the text).
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT std::optional<QString> paragraphIdentifier(const platform::AttributedString &text, qsizetype at);
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT std::optional<InlineMetadata::SelectionStatus> selectionStatus(const platform::AttributedString &text,
                                                                             qsizetype at);
/// Whether the insertion-point placeholder is absent at a location (always
/// outside the text).
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT bool insertionPointPlaceholderIsAbsent(const platform::AttributedString &text, qsizetype at);
/// The nearest location from `forLocation` on, going the given way, where no
/// insertion-point placeholder lies; forward it may be the text's length,
/// backward a negative location when there is none.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT qsizetype neighboringLocationSkippingInsertionPoint(const platform::AttributedString &text,
                                                                  qsizetype forLocation, orvex::SearchDirection moving);

/// Adds the attribute form of `metadata` over `range`.
ONDRIX_NOTE_TEXT_EXPORT void addInlineMetadata(platform::MutableAttributedString &text, const InlineMetadata &metadata, platform::Range range);
/// Removes, inside `in`, every metadata attribute that newly typed text must
/// not continue.
ONDRIX_NOTE_TEXT_EXPORT void removeUntypableAttributes(platform::MutableAttributedString &text, platform::Range in);
/// Replaces every run of `metadata` (or, matching identity, of the same
/// thing) by `with`, over the same range.
ONDRIX_NOTE_TEXT_EXPORT void replaceInlineMetadata(platform::MutableAttributedString &text, const InlineMetadata &metadata,
                           const InlineMetadata &with, bool matchIdentityInsteadOfEquality);

/// The entries of an attribute dictionary as string attributes, in dictionary order.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT QList<orvex::StringAttribute> stringAttributes(const platform::Attributes &attributes);
/// A copy without the untypable metadata attributes (for typing attributes).
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT platform::Attributes untypableAttributesRemoved(const platform::Attributes &attributes);

} // namespace ondrix
