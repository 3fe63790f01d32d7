/*
 * Turns the tables of an HTML document into paragraphs, one per cell, that carry their place in
 * the table as attributes. attributedStringOfTableHTML has libxml2 build a document tree and
 * passes the root to a TableHTMLWalk, which goes through it depth first. The walk counts rows and
 * columns as it meets them and appends each cell's text to one growing string. The libxml2
 * functions are reached through xmlLibrary(), and the tree must outlive the walk, which reads its
 * nodes directly.
 */
#include "ImportExport/RichText/TableHTMLReader.h"

#include <QString>
#include "ImportExport/Markup/XmlLibraryLoader.h"
#include <limits>
#include <memory>
#include "Platform/TextStyles/TextAttributeName.h"
#include "Platform/TextStyles/TextParagraphStyle.h"
#include "Platform/TextStyles/TextTableCell.h"
#include "Platform/Values/AttributedString.h"

namespace ondrix {

namespace {

// xmlFreeDoc frees the whole tree, so node pointers are valid only as long as the owning
// unique_ptr.
struct TableHTMLDocumentDeleter {
    void operator()(xmlDoc *document) const { xmlLibrary().xmlFreeDoc(document); }
};

/// Deeper elements are read as text of the cell they are in; libxml2 bounds
/// its own nesting too, this keeps the walk's stack small whatever it allows.
constexpr int maximumTableHTMLDepth = 256;

// Lower-cased, because the walk compares names with lower-case literals.
QString tableHTMLName(const xmlNode *node) {
    return QString::fromUtf8(reinterpret_cast<const char *>(node->name)).toLower();
}

// An absent attribute gives an empty string, which the style reader splits into no declarations.
QString tableHTMLAttribute(const xmlNode *node, const char *name) {
    xmlChar *value = xmlLibrary().xmlGetProp(node, reinterpret_cast<const xmlChar *>(name));
    if (!value)
        return {};
    // xmlGetProp returns a copy the caller owns, so the text is converted before that copy is
    // freed.
    const QString result = QString::fromUtf8(reinterpret_cast<const char *>(value));
    xmlLibrary().xmlFreeMemory(value);
    return result;
}

/// Alignment and width from a style attribute such as
/// "text-align: center; width=100px;" (the generated form writes the width
/// with "=", CSS with ":"; both are read).
void readTableHTMLCellStyle(const QString &style, platform::TextParagraphStyle &paragraph, platform::TextTableCell &cell) {
    for (const QString &declaration : style.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        qsizetype separator = declaration.indexOf(QLatin1Char(':'));
        const qsizetype equals = declaration.indexOf(QLatin1Char('='));
        // Whichever of ":" and "=" comes first ends the name: "width=100px" splits at 5 into
        // "width" and "100px", "text-align: center" at 10. A declaration with neither is skipped.
        if (separator < 0 || (equals >= 0 && equals < separator))
            separator = equals;
        if (separator < 0)
            continue;
        const QString name = declaration.left(separator).trimmed().toLower();
        const QString value = declaration.mid(separator + 1).trimmed().toLower();
        if (name == QLatin1String("text-align")) {
            if (value == QLatin1String("center"))
                paragraph.alignment = platform::TextAlignment::center;
            else if (value == QLatin1String("right"))
                paragraph.alignment = platform::TextAlignment::right;
            else if (value == QLatin1String("justify"))
                paragraph.alignment = platform::TextAlignment::justified;
            else if (value == QLatin1String("left"))
                paragraph.alignment = platform::TextAlignment::left;
        } else if (name == QLatin1String("width") && value.endsWith(QLatin1String("px"))) {
            bool ok = false;
            const double width = value.chopped(2).trimmed().toDouble(&ok);
            if (ok && width >= 0 && width < 100000)
                cell.width = width;
        }
    }
}

class TableHTMLWalk {
public:
    platform::AttributedString result() const { return m_text; }

    // Siblings are handled by the loop and children by recursion, so the depth grows with nesting
    // and not with the number of rows. Elements such as body and tbody fall to the last branch, as
    // do rows outside a table and cells before the first row; they add nothing themselves but are
    // searched for tables.
    void visit(const xmlNode *node, int depth) {
        for (const xmlNode *child = node; child; child = child->next) {
            if (child->type != XML_ELEMENT_NODE)
                continue;
            const QString name = tableHTMLName(child);
            if (name == QLatin1String("table")) {
                // Kept so that rows after an inner table go on with the outer table's number and
                // row. Only tables outside cells get here, since appendCell reads a cell's content
                // without calling visit.
                TableState saved = m_table;
                m_table = TableState{platform::TextTableCell::newTableNumber(), -1};
                if (depth < maximumTableHTMLDepth)
                    visit(child->children, depth + 1);
                m_table = saved;
            } else if (name == QLatin1String("tr") && m_table.number != 0) {
                ++m_table.row;
                // appendCell counts up before it uses the column, so the first cell of each row
                // gets column 0.
                m_column = -1;
                if (depth < maximumTableHTMLDepth)
                    visit(child->children, depth + 1);
            } else if ((name == QLatin1String("td") || name == QLatin1String("th")) && m_table.number != 0 &&
                       m_table.row >= 0) {
                appendCell(child);
            } else if (depth < maximumTableHTMLDepth) {
                visit(child->children, depth + 1);
            }
        }
    }

private:
    struct TableState {
        // Zero means the walk is outside any table.
        quint64 number = 0;
        int row = -1;
    };

    void appendCell(const xmlNode *cellNode) {
        ++m_column;
        platform::TextParagraphStyle paragraph;
        platform::TextTableCell cell{m_table.number, m_table.row, m_column, 0};
        readTableHTMLCellStyle(tableHTMLAttribute(cellNode, "style"), paragraph, cell);
        QString text;
        collectText(cellNode->children, text, 0);
        const platform::Attributes attributes{
            {platform::TextAttributeName::paragraphStyle, QVariant::fromValue(paragraph)},
            {platform::TextAttributeName::tableCell, QVariant::fromValue(cell)},
        };
        // The newline is added after simplified(), which would strip it. An empty cell still
        // yields "\n" with both attributes, so it keeps its place in the table.
        m_text.append(platform::AttributedString(text.simplified() + QLatin1Char('\n'), attributes));
    }

    static void collectText(const xmlNode *node, QString &text, int depth) {
        for (const xmlNode *child = node; child; child = child->next) {
            if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) {
                text += QString::fromUtf8(reinterpret_cast<const char *>(child->content));
            } else if (child->type == XML_ELEMENT_NODE) {
                // The spaces keep text on either side of an element apart: "one", a line break
                // element and "two" become "one  two", which simplified() turns into "one two".
                text += QLatin1Char(' ');
                if (depth < maximumTableHTMLDepth)
                    collectText(child->children, text, depth + 1);
                text += QLatin1Char(' ');
            }
        }
    }

    platform::MutableAttributedString m_text;
    TableState m_table;
    int m_column = -1;
};

} // namespace

std::optional<platform::AttributedString> attributedStringOfTableHTML(const QByteArray &html) {
    // htmlReadMemory takes the size as an int, so longer input is refused before the cast below
    // could cut it.
    if (html.size() > std::numeric_limits<int>::max())
        return std::nullopt;
    const int options = HTML_PARSE_RECOVER | HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                        XML_PARSE_HUGE;
    const std::unique_ptr<xmlDoc, TableHTMLDocumentDeleter> document(
        xmlLibrary().htmlReadMemory(html.constData(), int(html.size()), nullptr, "UTF-8", options));
    if (!document)
        return std::nullopt;
    TableHTMLWalk walk;
    // A document without a root element gives a null node, which ends the loop at once; the result
    // is then an empty string and not nullopt.
    walk.visit(xmlLibrary().xmlDocGetRootElement(document.get()), 0);
    return walk.result();
}

} // namespace ondrix
