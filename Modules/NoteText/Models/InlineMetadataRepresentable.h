#pragma once
#include "OndrixNoteTextExport.h"
#include <concepts>
#include "Models/InlineMetadata.h"

namespace ondrix {

class Tag;
class Person;

/// A record that note text shows as inline metadata: tags, people and
/// attachments, through `inlineMetadata(record)`.
template <typename T>
concept InlineMetadataRepresentable = requires(const T &value) {
    { inlineMetadata(value) } -> std::convertible_to<InlineMetadata>;
};

/// `tag` with the tag's name, the text form of its value (none without a
/// value) and its identifier.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT InlineMetadata inlineMetadata(const Tag &tag);
/// `person` with the person's alias, identifier and contact identifier.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT InlineMetadata inlineMetadata(const Person &person);
/// `attachment` with the attachment's description. Text may always show an
/// attachment at full size, whatever the record's `canBeFullSize` says.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT InlineMetadata inlineMetadata(const Attachment &attachment);

} // namespace ondrix
