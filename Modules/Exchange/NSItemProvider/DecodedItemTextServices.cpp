/*
 * Connects the building of note text to the style sheet, the section transformer and the
 * attachment insertion functions. Links and section text go through the one style sheet chosen at
 * construction, while images, bytes and files are passed on with the caller's store. The methods
 * are const and keep nothing between calls.
 */
#include "NSItemProvider/DecodedItemTextServices.h"

#include "Editing/Insertion/AttachmentInsertion.h"
#include "LibraryManager/Components/BucketManager/Store.h"
#include "Models/Section.h"
#include "TextTransformation/Sections/SectionTransformer.h"
#include "TextTransformation/StyleSheets/GenericSectionStyleSheet.h"

namespace ondrix {

// The class's only virtual function that is neither pure nor inline, so defining it here gives the
// vtable a single home on platforms that use key functions.
DecodedItemTextServices::~DecodedItemTextServices() = default;

// A null sheet is replaced by a generic one, so the member is never null and the methods use it
// without a check.
RecordDecodedItemTextServices::RecordDecodedItemTextServices(std::shared_ptr<SectionStyleSheet> styleSheet)
    : m_styleSheet(styleSheet ? std::move(styleSheet) : std::make_shared<GenericSectionStyleSheet>()) {}

void RecordDecodedItemTextServices::addLink(platform::MutableAttributedString &text, platform::Range range,
                                            const QString &urlString) const {
    m_styleSheet->addLink(text, range, urlString);
}

platform::AttributedString RecordDecodedItemTextServices::viewText(const Section &section) const {
    platform::MutableAttributedString text;
    // The transformer writes into text that starts empty, so the result holds this section alone.
    SectionTransformer(m_styleSheet).transformToView(section, text, std::nullopt);
    return text;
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

platform::AttributedString RecordDecodedItemTextServices::fileAttachmentString(
    const QString &path, const QString &name, Attachment::DisplayStyle displayStyle, Attachment::DisplaySize displaySize,
    Store *store, const platform::Attributes &existingAttributes) const {
    // Passes the path and not the contents, so a large file is not loaded into memory here.
    return attributedStringForInsertingSharedFile(path, name, displayStyle, displaySize, store, existingAttributes);
}

} // namespace ondrix
