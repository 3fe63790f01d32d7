#pragma once
#include "OndrixMacEditorExport.h"
#include <optional>
#include "Models/ParagraphStyle.h"

namespace ondrix {

enum class InlineStyle;

/// What the inspector's paragraph, list and indentation buttons make of a
/// paragraph's style. Each answers the new style, or none when the button's
/// tag is unknown (the style then stays). A result equal to the old style
/// means the press changes nothing.
namespace InspectorStyleTransitions {

/// Tag 0 body text, 1–4 headings 1–4 (pressed again: body text at level 0),
/// 5 preformatted text (pressed again: body text at the same level).
[[nodiscard]] ONDRIX_MAC_EDITOR_EXPORT std::optional<ParagraphStyle> afterParagraphButton(const ParagraphStyle &old, int tag);
/// Tag 0 body text, 1 bulleted, 2 numbered, 3 unchecked checklist item;
/// pressing the style the paragraph has gives body text at the same level.
[[nodiscard]] ONDRIX_MAC_EDITOR_EXPORT std::optional<ParagraphStyle> afterListButton(const ParagraphStyle &old, int tag);
/// Indented by `by` levels; a heading stays as it is.
[[nodiscard]] ONDRIX_MAC_EDITOR_EXPORT ParagraphStyle afterIndentation(const ParagraphStyle &old, qint64 by);
/// The character style of a button's tag: 0 bold, 1 italic, 2 underline,
/// 3 strikethrough, 4 fixed width, 5 superscript, 6 subscript.
[[nodiscard]] ONDRIX_MAC_EDITOR_EXPORT std::optional<InlineStyle> inlineStyle(int tag);
/// The seven character styles in the order of their buttons.
[[nodiscard]] ONDRIX_MAC_EDITOR_EXPORT const QList<InlineStyle> &buttonInlineStyles();

} // namespace InspectorStyleTransitions

} // namespace ondrix
