#pragma once
#include "OndrixNoteTextExport.h"
#include <optional>
#include <utility>
#include "Platform/Images/Image.h"

namespace ondrix {

/// The drawing of an attachment character's cell: its size for the width a
/// line offers and its image, rendered at the backing scale.
class ONDRIX_NOTE_TEXT_EXPORT AttachmentRepresentation {
public:
    virtual ~AttachmentRepresentation() = default;
    [[nodiscard]] virtual double backingScale() const = 0;
    /// The cell image, its point size times the backing scale in pixels;
    /// `drawFlipped` for a top-down consumer, else mirrored for a bottom-up
    /// one. None when no image can be made.
    [[nodiscard]] virtual std::optional<platform::Image> image(double forAvailableWidth, bool drawFlipped) const = 0;
    /// Width and height in points.
    [[nodiscard]] virtual std::pair<double, double> size(double forAvailableWidth) const = 0;
};

} // namespace ondrix
