#pragma once
#include <QByteArray>
#include <QString>
#include <optional>

namespace platform {

/// The text of an RTF document (bytes that begin with "{\rtf"): paragraphs
/// end with "\n", line breaks are U+2028, tabs stay tabs; \uN, \'hh (in the
/// document's ANSI code page), the escaped characters and the named
/// punctuation are read; font, colour and style tables, pictures, objects,
/// headers, footers, field instructions and every ignorable destination are
/// left out. Character formatting is not kept. None for data that is not
/// RTF. Never reads past the data, whatever its content.
[[nodiscard]] std::optional<QString> plainTextOfRichTextDocument(const QByteArray &data);

} // namespace platform
