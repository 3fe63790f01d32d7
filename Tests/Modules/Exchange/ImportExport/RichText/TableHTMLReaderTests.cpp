/*
 * Reads HTML tables into attributed text in which each cell is a paragraph that carries its row,
 * column, width and alignment. Cells of one table share a table number that differs from zero and
 * from that of any other reading. The second test feeds in broken or extreme documents, where
 * giving no text is as acceptable as giving some.
 */
#include "ImportExport/RichText/TableHTMLReader.h"

#include <gtest/gtest.h>
#include "Platform/TextStyles/TextAttributeName.h"
#include "Platform/TextStyles/TextParagraphStyle.h"
#include "Platform/TextStyles/TextTableCell.h"
#include "Platform/Values/AttributedString.h"
#include "Support/TestSupport.h"

using ondrix::attributedStringOfTableHTML;
namespace names = platform::TextAttributeName;

namespace {

platform::TextTableCell cellAt(const platform::AttributedString &text, qsizetype at) {
    return text.attribute(names::tableCell, at).value<platform::TextTableCell>();
}

} // namespace

TEST(TableHTMLReaderTests, CellsBecomeParagraphsWithPlaceAlignmentAndWidth) {
    // Text outside the table is dropped, the double space shrinks to one and the entity becomes a
    // plain ampersand. The last cell has no style, so it gets width 0 and natural alignment.
    const QByteArray html = "<html><body><p>outside</p><table><tbody>\n"
                            "<tr>\n<td style=\"text-align: left; width=100px;\">a  b</td>"
                            "<td style=\"text-align: center; width=120px;\">c</td>\n</tr>"
                            "<tr>\n<td style=\"text-align: right; width=100px;\"><b>d</b> e</td><td>f &amp; g</td>\n</tr>"
                            "</tbody></table></body></html>";
    const std::optional<platform::AttributedString> text = attributedStringOfTableHTML(html);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->string(), QStringLiteral("a b\nc\nd e\nf & g\n"));
    // The offsets are the first characters of the cells: a b and its newline fill 0 to 3, c and
    // its newline 4 and 5, d e and its newline 6 to 9, so f is at 10.
    const struct {
        qsizetype at;
        int row;
        int column;
        double width;
        platform::TextAlignment alignment;
    } cells[] = {
        {0, 0, 0, 100, platform::TextAlignment::left},
        {4, 0, 1, 120, platform::TextAlignment::center},
        {6, 1, 0, 100, platform::TextAlignment::right},
        {10, 1, 1, 0, platform::TextAlignment::natural},
    };
    const quint64 table = cellAt(*text, 0).table;
    // Zero is also what a default cell would give if the attribute were missing, so the number is
    // checked before the cells are compared with it.
    EXPECT_NE(table, 0u);
    for (const auto &c : cells) {
        const platform::TextTableCell cell = cellAt(*text, c.at);
        EXPECT_EQ(cell.table, table) << c.at;
        EXPECT_EQ(cell.row, c.row) << c.at;
        EXPECT_EQ(cell.column, c.column) << c.at;
        EXPECT_EQ(cell.width, c.width) << c.at;
        EXPECT_EQ(text->attribute(names::paragraphStyle, c.at).value<platform::TextParagraphStyle>().alignment, c.alignment)
            << c.at;
    }
    // Two tables read separately never share a number.
    EXPECT_NE(cellAt(*attributedStringOfTableHTML(html), 0).table, table);
}

TEST(TableHTMLReaderTests, HostileDocumentsReadWithoutFetchingOrCrashing) {
    QByteArray deep = "<table><tr><td>";
    // The div elements are left open on purpose of depth: a reader that called itself once per
    // level would need 10,000 nested calls.
    for (int index = 0; index < 10000; ++index)
        deep += "<div>";
    deep += "x</td></tr></table>";
    const struct {
        const char *name;
        QByteArray html;
    } cases[] = {
        {"10,000-deep nesting", deep},
        {"external entity", "<!DOCTYPE html [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><table><tr><td>&x;</td></tr></table>"},
        {"network DTD", "<!DOCTYPE html SYSTEM \"http://127.0.0.1:9/x.dtd\"><table><tr><td>y</td></tr></table>"},
        {"misnested", "<table><tr><td><b>a</td></b><td>b</tr></td></table>"},
        {"invalid UTF-8", "<table><tr><td>\xff\xfe\x80</td></tr></table>"},
        {"empty", ""},
        {"no table", "<p>text</p>"},
    };
    for (const auto &c : cases) {
        const std::optional<platform::AttributedString> text = attributedStringOfTableHTML(c.html);
        // Both outcomes pass, so the test mainly asks that each call returns. The text check is
        // for the entity case, where root: would mean that the contents of the named file got into
        // the result.
        if (text) {
            EXPECT_FALSE(text->string().contains(QStringLiteral("root:"))) << c.name;
        }
    }
}
