/*
 * Puts an attachment object into attributed text as a single character, and gets it back from that
 * character's attribute value.
 */
#include "Platform/TextStyles/TextAttachment.h"

#include "Platform/Values/AttributedString.h"
#include "Platform/Text/StringUtilities.h"
#include "Platform/TextStyles/TextAttributeName.h"

namespace platform {

TextAttachment::~TextAttachment() = default;

QString TextAttachment::description() const {
    return QStringLiteral("TextAttachment(%1 bytes)").arg(m_contents.size());
}

// The pointer is moved into the attribute value, so the text refers to the caller's own object,
// not a copy.
AttributedString attributedStringWithAttachment(std::shared_ptr<TextAttachment> attachment) {
    return AttributedString(QString(QChar(attachmentCharacter)),
                            Attributes{{TextAttributeName::attachment, identityValue(std::move(attachment))}});
}

std::shared_ptr<TextAttachment> textAttachment(const QVariant &value) {
    return identityObjectAs<TextAttachment>(value);
}

} // namespace platform
