/*
 * Reuses the rich-text conversion and changes only the document attributes, asking for the doc
 * type.
 */
#include "ImportExport/Word/WordSectionConverter.h"

namespace ondrix {

WordSectionConverter::WordSectionConverter(std::shared_ptr<ScreenSectionStyleSheet> styleSheet,
                                           RichTextAttachmentPresentation attachmentPresentation)
    : RichTextSectionConverter(std::move(styleSheet), attachmentPresentation) {}

WordSectionConverter::~WordSectionConverter() = default;

RichTextConversionAttributes WordSectionConverter::documentAttributes() const {
    // The other attributes keep their defaults; the attachment presentation is deliberately not
    // consulted here.
    RichTextConversionAttributes attributes;
    attributes.documentType = RichTextDocumentType::doc;
    return attributes;
}

} // namespace ondrix
