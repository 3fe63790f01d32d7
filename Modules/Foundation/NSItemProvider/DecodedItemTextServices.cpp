#include "NSItemProvider/DecodedItemTextServices.h"

#include "TextTransformation/Insertion/AttachmentInsertion.h"

namespace ondrix {

DecodedItemTextServices::~DecodedItemTextServices() = default;

RecordDecodedItemTextServices::RecordDecodedItemTextServices(QString linkAttributeKey)
    : m_linkAttributeKey(std::move(linkAttributeKey)) {}

void RecordDecodedItemTextServices::addLink(platform::MutableAttributedString &text, platform::Range range,
                                            const QString &urlString) const {
    text.addAttribute(m_linkAttributeKey, urlString, range);
}

platform::AttributedString RecordDecodedItemTextServices::attachmentString(
    const platform::Image &image, const std::optional<QString> &name, Attachment::DisplayStyle displayStyle,
    Attachment::DisplaySize displaySize, Store *store, const platform::Attributes &existingAttributes) const {
    return attributedStringForInserting(image, name, displayStyle, displaySize, store, existingAttributes);
}

platform::AttributedString RecordDecodedItemTextServices::attachmentString(
    const QByteArray &fileData, const QString &utiString, const QString &filenameWithoutExtension,
    Attachment::DisplayStyle displayStyle, Attachment::DisplaySize displaySize, Store *store,
    const platform::Attributes &existingAttributes) const {
    return attributedStringForInsertingFileData(fileData, utiString, filenameWithoutExtension, displayStyle,
                                                displaySize, store, existingAttributes);
}

} // namespace ondrix
