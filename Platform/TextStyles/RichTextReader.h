#pragma once
#include "OndrixPlatformExport.h"
#include <QByteArray>
#include <QString>
#include <optional>

namespace platform {

class AttributedString;

/// The formatted text of an RTF document (bytes that begin with "{\rtf"), or
/// of the RTF text inside a flattened RTFD package (bytes that begin with
/// "rtfd"; its attachments are not read). The text is that of
/// `plainTextOfRichTextDocument`; every run carries a `Font` (the font
/// table's family, the size, bold and italic as traits) and, where the
/// document sets them, underline, strikethrough, superscript or subscript, a
/// baseline offset, a foreground colour from the colour table, and the
/// target of a HYPERLINK field as a link, and, in paragraphs that set them,
/// the alignment, indents, spacing and tab stops as a `TextParagraphStyle`,
/// all under the display attribute names. Table cells end with a tab and
/// rows with a newline. None for data that is neither. Never reads past the data; nesting
/// and tables are bounded, whatever the content.
[[nodiscard]] ONDRIX_PLATFORM_EXPORT std::optional<AttributedString> attributedStringOfRichTextDocument(const QByteArray &data);

/// The text of an RTF document (bytes that begin with "{\rtf"): paragraphs
/// end with "\n", line breaks are U+2028, tabs stay tabs; \uN, \'hh (in the
/// document's ANSI code page), the escaped characters and the named
/// punctuation are read; font, colour and style tables, pictures, objects,
/// headers, footers, field instructions and every ignorable destination are
/// left out. None for data that is neither RTF nor flattened RTFD. Never
/// reads past the data, whatever its content.
[[nodiscard]] ONDRIX_PLATFORM_EXPORT std::optional<QString> plainTextOfRichTextDocument(const QByteArray &data);

} // namespace platform
