#pragma once
#include "OndrixMacEditorExport.h"
#include "TextTransformation/StyleSheets/TextMeasurer.h"

namespace ondrix {

/// Measures text with the fonts it will be drawn in (the drawing library's
/// metrics), for style sheets that size lines and cells from text. Install
/// it once with `TextMeasurer::setShared` before note text is styled.
class ONDRIX_MAC_EDITOR_EXPORT QtTextMeasurer final : public TextMeasurer {
public:
    [[nodiscard]] Size size(const platform::AttributedString &text) const override;
};

} // namespace ondrix
