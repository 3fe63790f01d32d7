#pragma once
#include "OndrixNoteTextExport.h"
#include <optional>
#include "Platform/Images/Image.h"

namespace ondrix {

/// Where a representation gets its picture when it draws.
class ONDRIX_NOTE_TEXT_EXPORT AttachmentImageProvider {
public:
    virtual ~AttachmentImageProvider() = default;
    [[nodiscard]] virtual bool hasImageForDisplay() const = 0;
    [[nodiscard]] virtual std::optional<platform::Image> imageForDisplay() const = 0;
    /// Whether the picture follows the light or dark appearance.
    [[nodiscard]] virtual bool imageAdaptsToTheme() const = 0;
};

} // namespace ondrix
