#pragma once
#include "OndrixNoteTextExport.h"
#include <memory>

namespace platform {
class AttributedString;
}

namespace ondrix {

/// Measures laid-out text for the style sheets. The library has no fonts of
/// its own (it does not link the drawing library); an application that
/// draws installs a measurer backed by real font metrics with `setShared`.
/// Until then a fixed-metric measurer answers: a line is 1.2 times its
/// largest font size high (12-point text where no font is set), within the
/// paragraph's minimum and maximum line heights, and a character is half its
/// font size wide.
class ONDRIX_NOTE_TEXT_EXPORT TextMeasurer {
public:
    struct Size {
        double width = 0;
        double height = 0;
    };

    virtual ~TextMeasurer();
    /// The size the text needs with each paragraph and line on a line of its own.
    [[nodiscard]] virtual Size size(const platform::AttributedString &text) const = 0;

    /// The installed measurer, else the fixed-metric one. Thread-safe.
    [[nodiscard]] static std::shared_ptr<const TextMeasurer> shared();
    /// Installs a measurer; none restores the fixed-metric one.
    static void setShared(std::shared_ptr<const TextMeasurer> measurer);
};

/// The fixed-metric measurer (see `TextMeasurer`).
class ONDRIX_NOTE_TEXT_EXPORT FixedMetricTextMeasurer final : public TextMeasurer {
public:
    [[nodiscard]] Size size(const platform::AttributedString &text) const override;
};

} // namespace ondrix
