#pragma once
#include "OndrixNoteTextExport.h"
#include <QRectF>
#include <QVariantMap>
#include <memory>
#include "OrvexFoundation/Core/StringAttribute.h"
#include "Platform/TextStyles/TextAttachment.h"

namespace ondrix {

class SectionStyleSheet;

/// One token as the text system sees it: the style sheet that made it, the
/// attribute it stands for, the attributes of its label, and the two
/// attachments that form its caps. A platform subclass draws the background.
/// Carried by the token's characters under `attributeName()` ("TextToken").
class ONDRIX_NOTE_TEXT_EXPORT TextToken : public platform::IdentityObject {
public:
    TextToken(std::shared_ptr<SectionStyleSheet> sectionStyleSheet, orvex::StringAttribute tokenizedAttribute,
              QVariantMap textAttributes);
    ~TextToken() override;

    [[nodiscard]] static const QString &attributeName();

    [[nodiscard]] const std::shared_ptr<SectionStyleSheet> &sectionStyleSheet() const { return m_sectionStyleSheet; }
    [[nodiscard]] const orvex::StringAttribute &tokenizedAttribute() const { return m_tokenizedAttribute; }
    [[nodiscard]] const QVariantMap &textAttributes() const { return m_textAttributes; }
    [[nodiscard]] const std::shared_ptr<platform::TextAttachment> &leadingTextAttachment() const { return m_leading; }
    void setLeadingTextAttachment(std::shared_ptr<platform::TextAttachment> attachment);
    [[nodiscard]] const std::shared_ptr<platform::TextAttachment> &trailingTextAttachment() const { return m_trailing; }
    void setTrailingTextAttachment(std::shared_ptr<platform::TextAttachment> attachment);

    /// Draws the background; platform subclasses must override it.
    virtual void drawBackground(const QRectF &inFrame);

private:
    std::shared_ptr<SectionStyleSheet> m_sectionStyleSheet;
    orvex::StringAttribute m_tokenizedAttribute;
    QVariantMap m_textAttributes;
    std::shared_ptr<platform::TextAttachment> m_leading;
    std::shared_ptr<platform::TextAttachment> m_trailing;
};

} // namespace ondrix
