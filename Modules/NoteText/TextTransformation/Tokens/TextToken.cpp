/*
 * Holds what one token needs for its drawing and leaves the drawing itself to a subclass, since
 * the base's drawBackground ends in a fatal error.
 */
#include "TextTransformation/Tokens/TextToken.h"

#include "OrvexFoundation/Core/FatalError.h"

namespace ondrix {

// Both caps start as fresh attachments, so neither getter returns null until a setter replaces
// one.
TextToken::TextToken(std::shared_ptr<SectionStyleSheet> sectionStyleSheet, orvex::StringAttribute tokenizedAttribute,
                     QVariantMap textAttributes)
    : m_sectionStyleSheet(std::move(sectionStyleSheet)),
      m_tokenizedAttribute(std::move(tokenizedAttribute)),
      m_textAttributes(std::move(textAttributes)),
      m_leading(std::make_shared<platform::TextAttachment>()),
      m_trailing(std::make_shared<platform::TextAttachment>()) {}

TextToken::~TextToken() = default;

// The name is built on the first call and shared afterwards, so the returned reference stays
// valid.
const QString &TextToken::attributeName() {
    static const QString name = QStringLiteral("TextToken");
    return name;
}

void TextToken::setLeadingTextAttachment(std::shared_ptr<platform::TextAttachment> attachment) {
    m_leading = std::move(attachment);
}

void TextToken::setTrailingTextAttachment(std::shared_ptr<platform::TextAttachment> attachment) {
    m_trailing = std::move(attachment);
}

void TextToken::drawBackground(const QRectF &) {
    orvex::fatalError(QStringLiteral("drawBackground must be overridden"));
}

} // namespace ondrix
