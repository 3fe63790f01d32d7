#pragma once
#include "TextTransformation/StyleSheets/TextSize.h"
#include "TextTransformation/StyleSheets/TextSpacing.h"

namespace ondrix {

/// The section style sheet for converting note text without a screen
/// (templates, copies with fresh identifiers, imports): it produces plain,
/// unstyled text. Each use makes its own instance; instances share nothing.
class GenericSectionStyleSheet {
public:
    /// Standard text size and spacing, empty lines 40 points high.
    GenericSectionStyleSheet() = default;
    GenericSectionStyleSheet(const GenericSectionStyleSheet &) = delete;
    GenericSectionStyleSheet &operator=(const GenericSectionStyleSheet &) = delete;
    virtual ~GenericSectionStyleSheet();

    [[nodiscard]] TextSize textSize() const { return m_textSize; }
    void setTextSize(TextSize textSize) { m_textSize = textSize; }

    [[nodiscard]] TextSpacing textSpacing() const { return m_textSpacing; }
    void setTextSpacing(TextSpacing textSpacing) { m_textSpacing = textSpacing; }

    [[nodiscard]] double emptyLineHeight() const { return m_emptyLineHeight; }
    void setEmptyLineHeight(double emptyLineHeight) { m_emptyLineHeight = emptyLineHeight; }

private:
    TextSize m_textSize = TextSize::standard;
    TextSpacing m_textSpacing = TextSpacing::standard;
    double m_emptyLineHeight = 40;
};

} // namespace ondrix
