#include "OndrixMacEditor/TextEditor/Inspector/InspectorStyleTransitions.h"

#include "Models/InlineStyle.h"

namespace ondrix::InspectorStyleTransitions {

namespace {

quint64 inspectorTransitionsIndentation(const ParagraphStyle &style) {
    return style.indentationLevel().value_or(0);
}

/// The candidate, or body text at the old level when the paragraph already has it.
ParagraphStyle inspectorTransitionsToggled(const ParagraphStyle &old, const ParagraphStyle &candidate) {
    return old == candidate ? ParagraphStyle::body(inspectorTransitionsIndentation(old)) : candidate;
}

} // namespace

std::optional<ParagraphStyle> afterParagraphButton(const ParagraphStyle &old, int tag) {
    const quint64 indentation = inspectorTransitionsIndentation(old);
    switch (tag) {
    case 0:
        return ParagraphStyle::body(indentation);
    case 1:
    case 2:
    case 3:
    case 4: {
        const auto heading = ParagraphStyle::heading(static_cast<HeadingLevel>(tag));
        // The button switches its own heading off; other paragraphs become
        // the heading and lose their indentation.
        return old == heading ? ParagraphStyle::body(0) : heading;
    }
    case 5:
        return inspectorTransitionsToggled(old, ParagraphStyle::preformatted(PreformattedContentType::text, indentation));
    default:
        return std::nullopt;
    }
}

std::optional<ParagraphStyle> afterListButton(const ParagraphStyle &old, int tag) {
    const quint64 indentation = inspectorTransitionsIndentation(old);
    switch (tag) {
    case 0:
        return ParagraphStyle::body(indentation);
    case 1:
        return inspectorTransitionsToggled(old, ParagraphStyle::list(ListStyle::bulleted, indentation));
    case 2:
        return inspectorTransitionsToggled(old, ParagraphStyle::list(ListStyle::numbered, indentation));
    case 3:
        // A checked item is not the candidate: the button unchecks it.
        return inspectorTransitionsToggled(old, ParagraphStyle::checklist(indentation, false));
    default:
        return std::nullopt;
    }
}

ParagraphStyle afterIndentation(const ParagraphStyle &old, qint64 by) {
    return old.paragraphStyleAfterChangingIndentationLevel(by).value_or(old);
}

const QList<InlineStyle> &buttonInlineStyles() {
    static const QList<InlineStyle> styles{InlineStyle::bold,          InlineStyle::italic,    InlineStyle::underline,
                                           InlineStyle::strikethrough, InlineStyle::fixedWidth, InlineStyle::superscript,
                                           InlineStyle::subscriptStyle};
    return styles;
}

std::optional<InlineStyle> inlineStyle(int tag) {
    if (tag < 0 || tag >= buttonInlineStyles().size())
        return std::nullopt;
    return buttonInlineStyles().at(tag);
}

} // namespace ondrix::InspectorStyleTransitions
