#pragma once
#include "OndrixMacEditorExport.h"
#include <optional>

namespace ondrix {

class ParagraphStyle;

/// The paragraph-style commands of the formatting menus; the raw value is
/// the tag of the menu item that sends "changeParagraphStyle:". Only the
/// last six name a paragraph style this editor applies.
enum class ParagraphStyleCommand : int {
    command444 = 444,
    command445 = 445,
    command101 = 101,
    command102 = 102,
    command103 = 103,
    body = 500,
    heading1 = 501,
    heading2 = 502,
    heading3 = 503,
    heading4 = 504,
    preformatted = 505,
};

/// The command of a menu item's tag; none for any other tag.
[[nodiscard]] ONDRIX_MAC_EDITOR_EXPORT std::optional<ParagraphStyleCommand> paragraphStyleCommand(int forMenuItemTag);
/// The menu tag of the command matching a paragraph style: body 500,
/// headings 1 to 4 501 to 504, preformatted 505; none for any other style.
[[nodiscard]] ONDRIX_MAC_EDITOR_EXPORT std::optional<int> paragraphStyleMenuTag(const std::optional<ParagraphStyle> &style);

} // namespace ondrix
