/*
 * Converts tag, person and attachment records into the matching kind of InlineMetadata, one
 * overload per record type, passing their fields on without checking them.
 */
#include "Models/InlineMetadataRepresentable.h"

#include "Models/Person.h"
#include "Models/Tag.h"

namespace ondrix {

InlineMetadata inlineMetadata(const Tag &tag) {
    const std::optional<TagValue> value = tag.value();
    // Naming std::optional<QString> gives both branches a common type; a plain QString beside
    // std::nullopt would not compile.
    return InlineMetadata::tag(tag.name(), value ? std::optional<QString>(value->stringValue()) : std::nullopt,
                               tag.identifier());
}

InlineMetadata inlineMetadata(const Person &person) {
    return InlineMetadata::person(person.alias(), person.identifier(), person.contactIdentifier());
}

InlineMetadata inlineMetadata(const Attachment &attachment) {
    return InlineMetadata::attachment(InlineMetadata::AttachmentInfo(
        attachment.identifier(), attachment.blobIdentifier(), attachment.name(), attachment.mimeType(),
        attachment.displayStyle(), attachment.displaySize(), true, attachment.originalFilename(),
        attachment.fileSize()));
}

// Stops the build if an overload is missing or its result no longer converts to InlineMetadata.
static_assert(InlineMetadataRepresentable<Tag>);
static_assert(InlineMetadataRepresentable<Person>);
static_assert(InlineMetadataRepresentable<Attachment>);

} // namespace ondrix
