#pragma once
#include "OndrixExchangeExport.h"
#include <QByteArray>
#include <optional>

namespace platform {
class AttributedString;
}

namespace ondrix {

/// The cells of the tables in an HTML document as paragraphs, which is all
/// the rich-text export needs of the HTML it generates for a table: for each
/// `<td>` or `<th>` of each `<tr>`, in document order, the cell's text (white
/// space collapsed as a browser shows it) and "\n". Each paragraph carries a
/// `TextParagraphStyle` with the cell's alignment (`text-align` of its style
/// attribute) and a `TextTableCell` with its table, row and column and its
/// width (the style's `width` in px, taken as points). Text outside cells is
/// left out; a table inside a cell adds its text to that cell. Never fetches
/// anything the document names. None for bytes libxml2 cannot read at all.
[[nodiscard]] ONDRIX_EXCHANGE_EXPORT std::optional<platform::AttributedString> attributedStringOfTableHTML(const QByteArray &html);

} // namespace ondrix
