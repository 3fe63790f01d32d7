#include "OndrixMacEditor/TextEditor/ParagraphStyleCommand.h"
#include <array>
#include "Models/ParagraphStyle.h"

namespace ondrix {

std::optional<ParagraphStyleCommand> paragraphStyleCommand(int forMenuItemTag) {
    static constexpr std::array<int, 11> paragraphStyleCommandTags{444, 445, 101, 102, 103, 500,
                                                                   501, 502, 503, 504, 505};
    for (const int tag : paragraphStyleCommandTags) {
        if (tag == forMenuItemTag)
            return ParagraphStyleCommand(tag);
    }
    return std::nullopt;
}

std::optional<int> paragraphStyleMenuTag(const std::optional<ParagraphStyle> &style) {
    if (!style)
        return std::nullopt;
    switch (style->styleCase()) {
    case ParagraphStyle::Case::body:
        return int(ParagraphStyleCommand::body);
    case ParagraphStyle::Case::preformatted:
        return int(ParagraphStyleCommand::preformatted);
    case ParagraphStyle::Case::heading: {
        const qint64 level = rawValue(style->headingLevel().value_or(HeadingLevel::heading1));
        if (level >= 1 && level <= 4)
            return int(ParagraphStyleCommand::body) + int(level);
        return std::nullopt;
    }
    case ParagraphStyle::Case::list:
    case ParagraphStyle::Case::checklist:
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace ondrix
