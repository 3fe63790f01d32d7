#pragma once
#include <QByteArray>

namespace platform {

class AttributedString;

/// An RTF document of formatted text, readable by word processors and by
/// `attributedStringOfRichTextDocument`: the fonts of the runs (family,
/// size, bold, italic), underline, strikethrough, superscript and subscript,
/// baseline offsets, foreground colours (to 8 bits a component) and links
/// (as HYPERLINK fields). Paragraphs end with \par, U+2028 becomes \line;
/// every character outside ASCII is written as \uN. Attachment characters
/// (U+FFFC) have no RTF form and are left out. The text is written as given:
/// nothing it holds can end a group or a field early.
[[nodiscard]] QByteArray richTextDocument(const AttributedString &text);

} // namespace platform
