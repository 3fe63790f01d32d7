#pragma once
#include "OndrixExchangeExport.h"
#include "ImportExport/RichText/RichTextSectionConverter.h"

namespace ondrix {

/// Notes as a Word document: the rich text of the base, written as RTF
/// bytes for the ".doc" extension (Word and other word processors open
/// it), with the same margins whatever the attachment presentation.
class ONDRIX_EXCHANGE_EXPORT WordSectionConverter : public RichTextSectionConverter {
public:
    WordSectionConverter(std::shared_ptr<ScreenSectionStyleSheet> styleSheet,
                         RichTextAttachmentPresentation attachmentPresentation);
    ~WordSectionConverter() override;

    [[nodiscard]] RichTextConversionAttributes documentAttributes() const override;
};

} // namespace ondrix
