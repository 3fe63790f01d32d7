#pragma once
#include "StyleKitExport.h"
#include <QSizeF>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>
#include <vector>

#include "StyleKit/Graphics/Image.h"
#include "StyleKit/ResizingBehavior.h"

namespace ondrix {

/// The name of a glyph that is drawn without arguments: its name, its canvas
/// and its drawing, and the key by which callers ask for rendered images.
class STYLE_KIT_EXPORT StyleKitImage {
public:
    enum Value : std::uint16_t {
#include "StyleKit/StyleKitImageValues.inc"
    };

    constexpr StyleKitImage(Value value) : m_value(value) {}  // NOLINT: a value names an image

    /// The image of exactly this name (case-sensitive, no trimming), or none.
    static std::optional<StyleKitImage> fromRawValue(QStringView rawValue);
    /// Every image in declaration order.
    static const std::vector<StyleKitImage> &allCases();

    [[nodiscard]] constexpr Value value() const { return m_value; }
    [[nodiscard]] QString rawValue() const;
    [[nodiscard]] QSizeF canvasSize() const;
    /// Draws the glyph at canvas size into the current graphics context.
    void draw() const;

    /// The cached image at `size` (zero: the canvas size), marked as template
    /// when asked, with the canvas fitted by `behavior`.
    [[nodiscard]] ImagePtr image(QSizeF size, bool isTemplate, ResizingBehavior behavior) const;
    /// A new image: the cached non-template image tinted with `colored`
    /// (source-atop, so exactly the glyph's painted area takes the colour).
    [[nodiscard]] ImagePtr image(QSizeF size, const Color &colored, ResizingBehavior behavior) const;
    [[nodiscard]] ImagePtr cachedImage(QSizeF size, bool isTemplate, ResizingBehavior behavior) const;
    /// "name | W x H | template | behavior", with the template part left out
    /// (leaving two blanks) for non-template images; numbers always show a
    /// fraction ("32.0").
    [[nodiscard]] QString cacheKey(QSizeF size, bool isTemplate, ResizingBehavior behavior) const;
    /// The drawing handler of cached images: draws the glyph from its canvas
    /// into the target size; false when there is no current graphics context.
    bool drawScaled(QSizeF canvasSize, QSizeF targetSize, ResizingBehavior behavior) const;

    friend constexpr bool operator==(StyleKitImage a, StyleKitImage b) { return a.m_value == b.m_value; }

private:
    Value m_value;
};

[[nodiscard]] inline size_t qHash(StyleKitImage image, size_t seed = 0) {
    return static_cast<size_t>(image.value()) ^ (seed * 0x9e3779b97f4a7c15ULL);
}

/// The shortest decimal that reads back as the same double, with ".0" added
/// to whole numbers: the number format of image cache keys.
[[nodiscard]] STYLE_KIT_EXPORT QString cacheKeyNumber(double value);

} // namespace ondrix
