/*
 * Converts between the style tags, the raw integers that stand for them, and the note model's
 * paragraph and inline styles. The raw-value functions check the range before casting, the list
 * functions hand out shared constant lists, and the remaining functions are switches from tag to
 * style or from style to tag. Going from tag to style picks fixed defaults such as level 0, so
 * going from style to tag drops indentation, checked state and preformatted content type.
 */
#include "TextTransformation/ParagraphStyles/StyleTags.h"

namespace ondrix {

// The range is tested before the cast because an enum with a fixed underlying type accepts any
// qint64. So 5 gives preformatted, while -1 and 6 give nullopt. The limit is written out by hand
// and must grow with the enum.
std::optional<ParagraphStyleTag> fromRawValue(std::type_identity<ParagraphStyleTag>, qint64 rawValue) {
    if (rawValue < 0 || rawValue > 5)
        return std::nullopt;
    return ParagraphStyleTag(rawValue);
}

std::optional<ListStyleTag> fromRawValue(std::type_identity<ListStyleTag>, qint64 rawValue) {
    if (rawValue < 0 || rawValue > 2)
        return std::nullopt;
    return ListStyleTag(rawValue);
}

// Accepts 2, underline, although allInlineStyleTags() leaves it out, so a raw value for underline
// still decodes.
std::optional<InlineStyleTag> fromRawValue(std::type_identity<InlineStyleTag>, qint64 rawValue) {
    if (rawValue < 0 || rawValue > 6)
        return std::nullopt;
    return InlineStyleTag(rawValue);
}

namespace StyleTags {

// Built on the first call and kept for the life of the process, so the returned reference stays
// valid.
const QList<ParagraphStyleTag> &allParagraphStyleTags() {
    static const QList<ParagraphStyleTag> tags{ParagraphStyleTag::body,         ParagraphStyleTag::heading,
                                               ParagraphStyleTag::subheading,   ParagraphStyleTag::minorHeading,
                                               ParagraphStyleTag::minorSubheading, ParagraphStyleTag::preformatted};
    return tags;
}

const QList<ListStyleTag> &allListStyleTags() {
    static const QList<ListStyleTag> tags{ListStyleTag::bullet, ListStyleTag::number, ListStyleTag::checklist};
    return tags;
}

const QList<InlineStyleTag> &allInlineStyleTags() {
    static const QList<InlineStyleTag> tags{InlineStyleTag::bold,          InlineStyleTag::italic,
                                            InlineStyleTag::fixedWidth,    InlineStyleTag::strikethrough,
                                            InlineStyleTag::subscriptStyle, InlineStyleTag::superscript};
    return tags;
}

ParagraphStyle paragraphStyle(ParagraphStyleTag tag) {
    switch (tag) {
    case ParagraphStyleTag::body: return ParagraphStyle::body(0);
    case ParagraphStyleTag::heading: return ParagraphStyle::heading(HeadingLevel::heading1);
    case ParagraphStyleTag::subheading: return ParagraphStyle::heading(HeadingLevel::heading2);
    case ParagraphStyleTag::minorHeading: return ParagraphStyle::heading(HeadingLevel::heading3);
    case ParagraphStyleTag::minorSubheading: return ParagraphStyle::heading(HeadingLevel::heading4);
    case ParagraphStyleTag::preformatted: return ParagraphStyle::preformatted(PreformattedContentType::text, 0);
    }
    // Reached only by a value outside the enumerators. Leaving out a default case lets compilers
    // warn when a new tag is not handled above.
    return ParagraphStyle::body(0);
}

// The reverse of paragraphStyle(ParagraphStyleTag), but lossy: a body paragraph at level 2 gives
// the body tag, and that tag turns back into body at level 0.
std::optional<ParagraphStyleTag> paragraphStyleTag(const ParagraphStyle &paragraphStyle) {
    switch (paragraphStyle.styleCase()) {
    case ParagraphStyle::Case::body: return ParagraphStyleTag::body;
    case ParagraphStyle::Case::preformatted: return ParagraphStyleTag::preformatted;
    case ParagraphStyle::Case::heading:
        // Dereferenced without a test, which relies on a heading always carrying its level.
        switch (*paragraphStyle.headingLevel()) {
        case HeadingLevel::heading1: return ParagraphStyleTag::heading;
        case HeadingLevel::heading2: return ParagraphStyleTag::subheading;
        case HeadingLevel::heading3: return ParagraphStyleTag::minorHeading;
        case HeadingLevel::heading4: return ParagraphStyleTag::minorSubheading;
        default: return std::nullopt;
        }
        return std::nullopt;
    case ParagraphStyle::Case::list:
    case ParagraphStyle::Case::checklist: return std::nullopt;
    }
    return std::nullopt;
}

// New list items start at level 0, and a new checklist item starts unchecked.
ParagraphStyle paragraphStyle(ListStyleTag tag) {
    switch (tag) {
    case ListStyleTag::bullet: return ParagraphStyle::list(ListStyle::bulleted, 0);
    case ListStyleTag::number: return ParagraphStyle::list(ListStyle::numbered, 0);
    case ListStyleTag::checklist: return ParagraphStyle::checklist(0, false);
    }
    return ParagraphStyle::list(ListStyle::bulleted, 0);
}

std::optional<ListStyleTag> listStyleTag(const ParagraphStyle &paragraphStyle) {
    // Any list style other than numbered is reported as bullet.
    if (const std::optional<ParagraphStyle::ListProperties> list = paragraphStyle.listProperties())
        return list->listStyle == ListStyle::numbered ? ListStyleTag::number : ListStyleTag::bullet;
    if (paragraphStyle.checklistProperties())
        return ListStyleTag::checklist;
    return std::nullopt;
}

InlineStyle inlineStyle(InlineStyleTag tag) {
    switch (tag) {
    case InlineStyleTag::bold: return InlineStyle::bold;
    case InlineStyleTag::italic: return InlineStyle::italic;
    case InlineStyleTag::underline: return InlineStyle::underline;
    case InlineStyleTag::fixedWidth: return InlineStyle::fixedWidth;
    case InlineStyleTag::strikethrough: return InlineStyle::strikethrough;
    case InlineStyleTag::subscriptStyle: return InlineStyle::subscriptStyle;
    case InlineStyleTag::superscript: return InlineStyle::superscript;
    }
    return InlineStyle::none;
}

} // namespace StyleTags

} // namespace ondrix
