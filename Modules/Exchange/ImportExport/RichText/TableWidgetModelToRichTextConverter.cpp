/*
 * Lays a table out as rich text by way of HTML. html() writes the table with a placeholder where
 * each cell's text belongs, attributedStringOfTableHTML turns that into paragraphs with layout
 * attributes, and convert() swaps each placeholder for the cell's own text while carrying the
 * layout over. cellPlaceholder and tableCellPlaceholderExpression must agree on the placeholder's
 * form, since row and column travel through the HTML only inside it.
 */
#include "ImportExport/RichText/TableWidgetModelToRichTextConverter.h"

#include <QStringList>
#include "ImportExport/RichText/TableHTMLReader.h"
#include "Platform/Text/RegularExpression.h"
#include "Platform/Text/TextCheckingResult.h"
#include "Platform/TextStyles/TextAttributeName.h"
#include "Platform/TextStyles/TextTableCell.h"
#include "Platform/Values/AttributedString.h"
#include "Tables/TableCellModel.h"
#include "Tables/TableDimensions.h"
#include "Tables/TableWidgetModel.h"

namespace ondrix {

namespace {

// The names must be ones that readTableHTMLCellStyle recognises, or the alignment is lost on the
// way back.
QString tableCellAlignmentName(TableTextAlignment alignment) {
    switch (alignment) {
    case TableTextAlignment::center: return QStringLiteral("center");
    case TableTextAlignment::right: return QStringLiteral("right");
    case TableTextAlignment::left: break;
    }
    return QStringLiteral("left");
}

// Groups 1 and 2 are row and column: a placeholder ending in "_2_10" gives "2" and "10".
const platform::RegularExpression &tableCellPlaceholderExpression() {
    static const platform::RegularExpression expression(QStringLiteral("ONDRIX_CELL_TEXT_PLACEHOLDER_([\\d]+)_([\\d]+)"));
    return expression;
}

} // namespace

TableWidgetModelToRichTextConverter::TableWidgetModelToRichTextConverter(int columnWidth,
                                                                         std::shared_ptr<SectionStyleSheet> styleSheet)
    : m_columnWidth(columnWidth), m_styleSheet(std::move(styleSheet)) {}

QString TableWidgetModelToRichTextConverter::cellPlaceholder(qint64 row, qint64 column) {
    // Made of letters, digits and underscores only, so it needs no HTML escaping and holds no
    // white space for the reader to collapse.
    return QStringLiteral("ONDRIX_CELL_TEXT_PLACEHOLDER_%1_%2").arg(row).arg(column);
}

QString TableWidgetModelToRichTextConverter::htmlHead() {
    // The reader looks only at the style attribute of each cell, so the rules in this style block
    // do not affect the converted text.
    static const char *const lines[] = {
        "<html>",
        "<head>",
        "    <style>",
        "        table {",
        "            border-collapse: collapse;",
        "        }",
        "        table, tbody, td, tr {",
        "            background-color: clear;",
        "            color: clear;",
        "            margin: 0;",
        "            padding: 0;",
        "        }",
        "        td {",
        "            border: 1px solid #777;",
        "            padding: 5px;",
        "            vertical-align: top;",
        "        }",
        "    </style>",
        "</head>",
        "<body>",
        "<table>",
        "<tbody>",
    };
    QString head;
    for (const char *line : lines)
        head += QLatin1String(line) + QLatin1Char('\n');
    // The lines with their newlines make 404 characters; these four spaces, which indent the first
    // row, bring the head to 408.
    return head + QStringLiteral("    ");
}

QString TableWidgetModelToRichTextConverter::html(const TableWidgetModel &model) const {
    QString rows;
    const qint64 rowCount = model.tableDimensions().numberOfRows;
    const qint64 columnCount = model.tableDimensions().numberOfColumns;
    for (qint64 row = 0; row < rowCount; ++row) {
        rows += QStringLiteral("<tr>\n");
        for (qint64 column = 0; column < columnCount; ++column) {
            const auto found = model.cellModels().find(TableCellLocation{row, column});
            // A missing cell keeps its place, left-aligned, so the columns
            // of the rows below stay where they are.
            const TableCellLocation location = found != model.cellModels().end() ? found->second.location()
                                                                                 : TableCellLocation{row, column};
            // The placeholder names the location the cell model itself reports, and convert()
            // looks that location up as a key, so the two must agree for the text to be found.
            const TableTextAlignment alignment =
                found != model.cellModels().end() ? found->second.cellAlignment() : TableTextAlignment::left;
            // A centred cell in a converter of width 100 gets the style "text-align: center;
            // width=100px;". The "=" is deliberate input for the reader, which accepts it as a
            // separator.
            rows += QStringLiteral("<td style=\"text-align: ") + tableCellAlignmentName(alignment) +
                    QStringLiteral("; width=") + QString::number(m_columnWidth) + QStringLiteral("px;\">") +
                    cellPlaceholder(location.row, location.column) + QStringLiteral("</td>");
        }
        rows += QStringLiteral("\n</tr>");
    }
    return htmlHead() + rows + QStringLiteral("\n</tbody>\n</table>\n</body></html>");
}

platform::AttributedString TableWidgetModelToRichTextConverter::convert(const TableWidgetModel &model) const {
    // Encoded as UTF-8 because that is the encoding the reader tells libxml2 to assume.
    std::optional<platform::AttributedString> read = attributedStringOfTableHTML(html(model).toUtf8());
    if (!read)
        return {};
    platform::MutableAttributedString text(*read);
    // The matches refer to this copy, taken before any replacement, so cell text that happens to
    // look like a placeholder is not expanded in turn.
    const QString string = text.string();
    const QList<platform::TextCheckingResult> matches = tableCellPlaceholderExpression().matches(string);
    // Going from last to first keeps the ranges still to be handled valid. With cells 0_0 and 0_1
    // the placeholders are 32 characters long and start at 0 and 33; putting "Hi" in the first one
    // first would move the second to 3.
    for (auto match = matches.crbegin(); match != matches.crend(); ++match) {
        bool rowOk = false;
        bool columnOk = false;
        const qint64 row = string.mid(match->range(1).location, match->range(1).length).toLongLong(&rowOk);
        const qint64 column = string.mid(match->range(2).location, match->range(2).length).toLongLong(&columnOk);
        // Digits too large for a qint64 fail to convert, and that placeholder stays as it is.
        if (!rowOk || !columnOk)
            continue;
        const auto found = model.cellModels().find(TableCellLocation{row, column});
        if (found == model.cellModels().end())
            continue;
        const platform::Range range = match->range();
        platform::MutableAttributedString cellText(found->second.text());
        // The HTML cell's layout: its paragraph style and its place in the table.
        for (const QString &key : {platform::TextAttributeName::paragraphStyle, platform::TextAttributeName::tableCell}) {
            // Read before the replacement, while the placeholder still carries the layout. The
            // attribute covers the whole cell text, so a text of several paragraphs stays in one
            // cell. An empty text needs none: the newline after the placeholder already has both
            // attributes.
            const QVariant value = text.attribute(key, range.location);
            if (value.isValid() && cellText.length() > 0)
                cellText.addAttribute(key, value, cellText.wholeRange());
        }
        text.replaceCharacters(range, cellText);
    }
    return text;
}

} // namespace ondrix
