#pragma once
#include "OndrixMacEditorExport.h"
#include "OrvexFoundation/Core/Color.h"
#include "Platform/Images/Image.h"
#include "TextTransformation/Tokens/TextToken.h"

namespace ondrix {

/// The editor's token: a rounded capsule in the token's colour around its
/// text, with a badge picture before the text and a 4-point spacer after
/// it. The capsule is filled, or only outlined in the light token style.
class ONDRIX_MAC_EDITOR_EXPORT MacTextToken final : public TextToken {
public:
    MacTextToken(std::shared_ptr<SectionStyleSheet> sectionStyleSheet, orvex::StringAttribute tokenizedAttribute,
                 QVariantMap textAttributes, platform::Image badgeImage, double baselineOffset,
                 orvex::Color backgroundColor);
    ~MacTextToken() override;

    [[nodiscard]] const platform::Image &badgeImage() const { return m_badgeImage; }
    [[nodiscard]] double baselineOffset() const { return m_baselineOffset; }
    [[nodiscard]] const orvex::Color &backgroundColor() const { return m_backgroundColor; }

    /// Draws into the current graphics context; nothing without one.
    void drawBackground(const QRectF &inFrame) override;

    /// How far a badge of this height sits below the baseline: a quarter of
    /// it, to the nearest whole point.
    [[nodiscard]] static double badgeBaselineOffset(double badgeHeight);

private:
    platform::Image m_badgeImage;
    double m_baselineOffset;
    orvex::Color m_backgroundColor;
};

} // namespace ondrix
