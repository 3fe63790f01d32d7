#pragma once
#include <memory>

#include "Models/SectionType.h"
#include "StyleKit/Graphics/Image.h"

namespace ondrix {

class MacTheme;

/// What the share extension's menus show for notes. Here: the four note
/// icons, the upcoming-dot glyph in the state of a note, drawn from the theme
/// and tinted with its accent. They are filled together before a menu that
/// lists notes is built, and only when the theme changed since the last fill;
/// a theme change alone leaves them as they were.
class MenuItemProvider {
public:
    MenuItemProvider() = delete;

    // Empty until the first fill.
    static ImagePtr onTheOndrixNoteImage;
    static ImagePtr regularNoteImage;
    static ImagePtr completedOnTheOndrixNoteImage;
    static ImagePtr completedRegularNoteImage;
    /// The theme of the last fill.
    static std::shared_ptr<const MacTheme> noteImagesTheme;

    /// Fills the four icons from `theme` when it differs from the theme of
    /// the last fill (in accent, class or translucent backgrounds).
    static void updateNoteImagesIfNeeded(const std::shared_ptr<const MacTheme> &theme);
    /// The icon for a note, as the slots hold it now (none before the first fill).
    [[nodiscard]] static ImagePtr noteImage(bool completed, SectionType type);

    static constexpr double noteImageSize = 14;
};

} // namespace ondrix
