/*
 * Turns attributed text into RTF bytes, either as a lone document or as a package whose attachment
 * files are collected beside it. Both public entry points run one session, which splits the text
 * into paragraphs, writes plain paragraphs and tables into a body buffer, and lets each run
 * register its font family and colour in shared tables on the way. Only then are the header, those
 * tables and the page margins put in front of the finished body. The body, tables and used names
 * keep growing, so a session can produce one document only.
 */
#include "Platform/TextStyles/RichTextWriter.h"

#include <QList>
#include <QSet>
#include <map>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include "Platform/TextStyles/Color.h"
#include "Platform/TextStyles/Font.h"
#include "Platform/TextStyles/FileTextAttachment.h"
#include "Platform/TextStyles/TextAttributeName.h"
#include "Platform/TextStyles/TextParagraphStyle.h"
#include "Platform/TextStyles/TextTableCell.h"
#include "Platform/Values/AttributedString.h"

namespace platform {

namespace {

/// The font and colour tables, gathered from the runs before any text is
/// written: RTF names both by index.
struct RichTextWriterTables {
    // A family's position here is the number written after \f in the body, so entries may only be
    // appended, never sorted or removed.
    QList<QString> families;
    QList<Color> colors;

    int fontIndex(const QString &family) {
        qsizetype index = families.indexOf(family);
        if (index < 0) {
            families.append(family);
            index = families.size() - 1;
        }
        return int(index);
    }
    /// Colour 0 is the document's automatic colour, so table entries count from 1.
    int colorIndex(const Color &color) {
        qsizetype index = colors.indexOf(color);
        if (index < 0) {
            colors.append(color);
            index = colors.size() - 1;
        }
        return int(index) + 1;
    }
};

// Values outside 0 to 1 are clamped before scaling: 0.5 gives 127.5, written as 128, and 1.2 gives
// 255.
int richTextWriterComponent(double value) { return int(std::lround(std::clamp(value, 0.0, 1.0) * 255)); }

/// Text in RTF's escapes: the three special characters, line and paragraph
/// marks, tabs, and \uN (a signed 16-bit value, "?" for readers without
/// Unicode) for everything outside printable ASCII.
void appendRichTextWriterText(QByteArray &out, const QString &text) {
    for (const QChar character : text) {
        const char16_t unit = character.unicode();
        switch (unit) {
        case u'\\': out += "\\\\"; continue;
        case u'{': out += "\\{"; continue;
        case u'}': out += "\\}"; continue;
        case u'\n': out += "\\par\n"; continue;
        // Dropping the carriage return makes a CR LF pair yield a single \par, from its line feed.
        case u'\r': continue;
        // The trailing space ends the control word and is consumed by the reader; without it, a
        // following letter would be read as part of the word.
        case u'\t': out += "\\tab "; continue;
        case 0x2028: out += "\\line "; continue;
        case 0x2029: out += "\\par\n"; continue;
        // In a package, appendTextWithAttachments cuts the text at these characters, so they are
        // dropped here only when no package is being written.
        case 0xFFFC: continue;
        default: break;
        }
        if (unit >= 0x20 && unit < 0x7F)
            out += char(unit);
        else if (unit < 0x20)
            continue;   // other control characters have no meaning in text
        else
            out += "\\u" + QByteArray::number(int(qint16(unit))) + '?';
    }
}

// Builds the control words that open a run's group, adding the run's family and colour to the
// tables as a side effect. Because the group's closing brace undoes them, nothing has to be
// switched off for the next run.
QByteArray richTextWriterFormat(const Attributes &attributes, RichTextWriterTables &tables) {
    QByteArray format;
    const QVariant fontValue = attributes.value(TextAttributeName::font);
    // A run without a font still needs a table index, so it gets an empty family name at 12
    // points.
    const Font font = fontValue.canConvert<Font>() ? fontValue.value<Font>() : Font(QString(), 12);
    format += "\\f" + QByteArray::number(tables.fontIndex(font.family()));
    // RTF counts font sizes in half-points: 12 points is \fs24, and 12.25 rounds from 24.5 to
    // \fs25. The floor of 2 keeps the size at one point or more.
    format += "\\fs" + QByteArray::number(std::max(2, int(std::lround(font.pointSize() * 2))));
    if (font.traits().testFlag(FontTrait::bold))
        format += "\\b";
    if (font.traits().testFlag(FontTrait::italic))
        format += "\\i";
    // A missing attribute converts to 0 and so means no underline; any unlisted value falls back
    // to a single line.
    switch (attributes.value(TextAttributeName::underlineStyle).toInt()) {
    case 0: break;
    case int(UnderlineStyle::double_): format += "\\uldb"; break;
    case int(UnderlineStyle::thick): format += "\\ulth"; break;
    default: format += "\\ul"; break;
    }
    if (attributes.value(TextAttributeName::strikethroughStyle).toInt() != 0)
        format += "\\strike";
    const int superscript = attributes.value(TextAttributeName::superscript).toInt();
    if (superscript > 0)
        format += "\\super";
    else if (superscript < 0)
        format += "\\sub";
    const double offset = attributes.value(TextAttributeName::baselineOffset).toDouble();
    const int halfPoints = std::isfinite(offset) ? int(std::lround(std::clamp(offset, -1000.0, 1000.0) * 2)) : 0;
    if (halfPoints > 0)
        format += "\\up" + QByteArray::number(halfPoints);
    else if (halfPoints < 0)
        format += "\\dn" + QByteArray::number(-halfPoints);
    const QVariant colorValue = attributes.value(TextAttributeName::foregroundColor);
    if (colorValue.canConvert<Color>())
        format += "\\cf" + QByteArray::number(tables.colorIndex(colorValue.value<Color>()));
    return format;
}

// An empty result means no link, which is also the answer for a value that is neither a URL nor a
// string.
QString richTextWriterLink(const Attributes &attributes) {
    const QVariant link = attributes.value(TextAttributeName::link);
    if (link.metaType().id() == QMetaType::QUrl)
        return link.toUrl().toString(QUrl::FullyEncoded);
    return link.metaType().id() == QMetaType::QString ? link.toString() : QString();
}

/// Points in twips, RTF's unit, bounded so hostile values cannot overflow.
QByteArray richTextWriterTwips(double points) {
    // One point is 20 twips, so a 72-point margin becomes 1440. The bound of 1.0e8 fits a signed
    // 32-bit number, and NaN or infinity becomes 0.
    const double twips = std::isfinite(points) ? std::clamp(points * 20, -1.0e8, 1.0e8) : 0.0;
    return QByteArray::number(qint64(std::lround(twips)));
}

// Must name the same units that appendRichTextWriterText writes as \par. U+2028 is not among them,
// so a line break stays inside its paragraph.
bool isRichTextWriterParagraphEnd(char16_t unit) { return unit == u'\n' || unit == 0x2029; }

/// A name for an attachment's file in a package: one path component that
/// cannot climb out of the package or take the text document's name, unique
/// among the names given out before (case-insensitively, as packages may
/// land on file systems that ignore case).
QString richTextWriterPackageName(QString name, QSet<QString> &used) {
    // Separators are replaced before leading dots are stripped: "../x.png" becomes ".._x.png" and
    // then "_x.png", while ".." ends up empty and takes the fallback name.
    for (QChar &character : name)
        if (character == u'/' || character == u'\\' || character == u':' || character.unicode() < 0x20)
            character = u'_';
    while (name.startsWith(u'.'))
        name.remove(0, 1);
    if (name.isEmpty())
        name = QStringLiteral("Attachment");
    // The end of the name is kept rather than the start, so that the extension survives the cut.
    if (name.size() > 200)
        name = name.right(200);
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    QString candidate = name;
    // The counter goes before the extension: a second "a.png" becomes "a 2.png" and a third "a
    // 3.png".
    for (int counter = 2; used.contains(candidate.toLower()) ||
                          candidate.compare(richTextPackageTextDocumentName(), Qt::CaseInsensitive) == 0;
         ++counter)
        candidate = stem + QStringLiteral(" ") + QString::number(counter) + extension;
    used.insert(candidate.toLower());
    return candidate;
}

/// One document being written: the body is gathered first, since the font
/// and colour tables come before it but are filled while it is written.
class RichTextWriterSession {
public:
    // The text is held by reference and must outlive the session. A null package selects the lone
    // document, in which attachment characters are dropped.
    RichTextWriterSession(const AttributedString &text, RichTextPackage *package) : m_text(text), m_package(package) {}

    QByteArray document(const RichTextDocumentAttributes &attributes) {
        // Must come first: it fills the font and colour tables that are written out below, and in
        // a package it also collects the files.
        writeBody();
        QByteArray document = "{\\rtf1\\ansi\\ansicpg1252\\uc1\\deff0{\\fonttbl";
        for (qsizetype index = 0; index < m_tables.families.size(); ++index) {
            QString name = m_tables.families.at(index);
            // A semicolon ends a font table entry, so one inside the name would cut it short.
            name.remove(QLatin1Char(';'));
            document += "{\\f" + QByteArray::number(index) + "\\fnil\\fcharset0 ";
            appendRichTextWriterText(document, name);
            document += ";}";
        }
        // The lone semicolon is the empty entry 0, the automatic colour, which puts the first
        // listed colour at index 1 as colorIndex promises.
        document += "}{\\colortbl;";
        for (const Color &color : std::as_const(m_tables.colors)) {
            document += "\\red" + QByteArray::number(richTextWriterComponent(color.red())) + "\\green" +
                        QByteArray::number(richTextWriterComponent(color.green())) + "\\blue" +
                        QByteArray::number(richTextWriterComponent(color.blue())) + ";";
        }
        document += "}\n";
        const std::pair<const std::optional<double> *, const char *> margins[] = {
            {&attributes.leftMargin, "\\margl"},
            {&attributes.rightMargin, "\\margr"},
            {&attributes.topMargin, "\\margt"},
            {&attributes.bottomMargin, "\\margb"},
        };
        bool anyMargin = false;
        for (const auto &[margin, word] : margins) {
            // Presence is tested, not value: a margin of 0 is written as \margl0, while an absent
            // one writes nothing.
            if (!margin->has_value())
                continue;
            document += word + richTextWriterTwips(**margin);
            anyMargin = true;
        }
        if (anyMargin)
            document += "\n";
        document += m_body + "}";
        return document;
    }

private:
    // A stretch of text up to a newline or U+2029, with the style and cell found on its first
    // character.
    struct Paragraph {
        Range content;   // without its end mark
        bool hasEnd = false;
        TextParagraphStyle style;
        std::optional<TextTableCell> cell;
        [[nodiscard]] Range withEnd() const { return Range(content.location, content.length + (hasEnd ? 1 : 0)); }
    };

    // Works in two passes: the first cuts the text into paragraphs, the second writes them,
    // gathering neighbours that belong to one table so that its rows can be laid out together.
    void writeBody() {
        const QString string = m_text.string();
        std::vector<Paragraph> paragraphs;
        // For "a\nb" this gives the ranges (0,1) with an end mark and (2,1) without. Text that
        // ends in a newline gets no extra empty paragraph after it.
        for (qsizetype start = 0; start < string.size();) {
            qsizetype end = start;
            while (end < string.size() && !isRichTextWriterParagraphEnd(string.at(end).unicode()))
                ++end;
            Paragraph paragraph;
            paragraph.content = Range(start, end - start);
            paragraph.hasEnd = end < string.size();
            // For an empty paragraph, start is the position of its end mark, so the style is read
            // from that mark.
            const QVariant style = m_text.attribute(TextAttributeName::paragraphStyle, start);
            if (style.canConvert<TextParagraphStyle>())
                paragraph.style = style.value<TextParagraphStyle>();
            const QVariant cell = m_text.attribute(TextAttributeName::tableCell, start);
            if (cell.canConvert<TextTableCell>())
                paragraph.cell = cell.value<TextTableCell>();
            paragraphs.push_back(paragraph);
            start = end + 1;
        }
        for (size_t index = 0; index < paragraphs.size();) {
            const Paragraph &paragraph = paragraphs[index];
            if (!paragraph.cell) {
                // The end mark is written with the paragraph's last run, so it
                // keeps that run's font as it does in the text.
                m_body += "\\pard" + paragraphFormat(paragraph.style) + " ";
                writeRuns(paragraph.withEnd());
                ++index;
                continue;
            }
            // Only consecutive paragraphs are gathered, so a plain paragraph between two with the
            // same table number splits them into two tables.
            size_t end = index;
            while (end < paragraphs.size() && paragraphs[end].cell && paragraphs[end].cell->table == paragraph.cell->table)
                ++end;
            writeTable(paragraphs, index, end);
            index = end;
        }
    }

    /// Rows in order of their numbers, each with every column up to the
    /// widest row, a cell holding its paragraphs in text order (an absent
    /// cell is written empty, so columns stay aligned).
    void writeTable(const std::vector<Paragraph> &paragraphs, size_t begin, size_t end) {
        // The ordered maps sort rows and columns by number. The pointers refer into the caller's
        // vector, which must not change while the table is written.
        std::map<int, std::map<int, std::vector<const Paragraph *>>> rows;
        std::map<int, double> widths;
        int columnCount = 0;
        for (size_t index = begin; index < end; ++index) {
            const TextTableCell &cell = *paragraphs[index].cell;
            // The clamp bounds the number of cells written per row whatever the attribute holds:
            // -3 lands in column 0 and 5000 in column 999.
            const int column = std::clamp(cell.column, 0, maximumColumns - 1);
            rows[cell.row][column].push_back(&paragraphs[index]);
            // Widths are shared by all rows, the widest request for a column winning, so that cell
            // edges line up down the table.
            widths[column] = std::max(widths[column], cell.width);
            columnCount = std::max(columnCount, column + 1);
        }
        for (const auto &[row, cells] : rows) {
            (void)row;
            m_body += "\\trowd\\trgaph108\\trleft0\n";
            double right = 0;
            for (int column = 0; column < columnCount; ++column) {
                const double width = widths[column] > 0 ? widths[column] : defaultColumnWidth;
                // \cellx takes the cell's right edge, not its width, hence the running sum: widths
                // of 50, none and 80 give edges at 50, 150 and 230 points, written as 1000, 3000
                // and 4600.
                right += width;
                m_body += "\\clvertalt\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10"
                          "\\clbrdrb\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10\\cellx" +
                          richTextWriterTwips(right) + "\n";
            }
            for (int column = 0; column < columnCount; ++column) {
                const auto found = cells.find(column);
                if (found == cells.end()) {
                    m_body += "\\pard\\intbl\\cell\n";
                    continue;
                }
                const std::vector<const Paragraph *> &cellParagraphs = found->second;
                for (size_t index = 0; index < cellParagraphs.size(); ++index) {
                    m_body += "\\pard\\intbl" + paragraphFormat(cellParagraphs[index]->style) + " ";
                    // A cell's last paragraph is ended by the cell itself.
                    const bool last = index + 1 == cellParagraphs.size();
                    // Earlier paragraphs keep their end mark and so write \par; with one on the
                    // last as well, the cell would gain an empty paragraph.
                    writeRuns(last ? cellParagraphs[index]->content : cellParagraphs[index]->withEnd());
                    if (!last)
                        m_body += "\n";
                }
                m_body += "\\cell\n";
            }
            m_body += "\\row\n";
        }
    }

    // Writes only what differs from RTF's defaults. That relies on the \pard the callers put in
    // front, which clears the previous paragraph's settings.
    QByteArray paragraphFormat(const TextParagraphStyle &style) {
        QByteArray format;
        switch (style.alignment) {
        case TextAlignment::right: format += "\\qr"; break;
        case TextAlignment::center: format += "\\qc"; break;
        case TextAlignment::justified: format += "\\qj"; break;
        case TextAlignment::left:
        case TextAlignment::natural: break;
        }
        if (style.headIndent != 0)
            format += "\\li" + richTextWriterTwips(style.headIndent);
        // \fi is relative to \li, whereas firstLineHeadIndent counts from the same edge as
        // headIndent: a head indent of 36 and a first line at 18 give \li720\fi-360.
        if (style.firstLineHeadIndent != style.headIndent)
            format += "\\fi" + richTextWriterTwips(style.firstLineHeadIndent - style.headIndent);
        // A positive tail indent counts from the leading edge, which RTF
        // cannot say without the page width; only the trailing form is kept.
        if (style.tailIndent < 0)
            format += "\\ri" + richTextWriterTwips(-style.tailIndent);
        if (style.paragraphSpacingBefore > 0)
            format += "\\sb" + richTextWriterTwips(style.paragraphSpacingBefore);
        if (style.paragraphSpacing > 0)
            format += "\\sa" + richTextWriterTwips(style.paragraphSpacing);
        // A positive \sl with \slmult0 is a least height, so taller lines can still grow.
        if (style.minimumLineHeight > 0)
            format += "\\sl" + richTextWriterTwips(style.minimumLineHeight) + "\\slmult0";
        // The alignment word must precede the \tx it applies to; other alignments are written as
        // RTF's default left tab.
        for (const TextTab &tab : style.tabStops) {
            if (tab.alignment == TextAlignment::right)
                format += "\\tqr";
            else if (tab.alignment == TextAlignment::center)
                format += "\\tqc";
            format += "\\tx" + richTextWriterTwips(tab.location);
        }
        return format;
    }

    // Writes each run as its own group, wrapped in a field when it has a link. Run ranges are used
    // as positions in the whole string, not in the given range.
    void writeRuns(Range range) {
        if (range.length == 0)
            return;
        const QString string = m_text.string();
        for (const AttributeRun &run : m_text.runs(range)) {
            const QString runText = string.mid(run.range.location, run.range.length);
            QByteArray group = "{" + richTextWriterFormat(run.attributes, m_tables) + " ";
            if (m_package && runText.contains(QChar(0xFFFC)))
                appendTextWithAttachments(group, runText, run);
            else
                appendRichTextWriterText(group, runText);
            group += "}";
            const QString link = richTextWriterLink(run.attributes);
            if (link.isEmpty()) {
                m_body += group;
                continue;
            }
            // The instruction quotes the target: a quote or backslash inside it
            // would end the target early, so those are percent-encoded.
            QString target = link;
            // This is done before the RTF escaping below, which would otherwise turn a backslash
            // into two. A target a"b becomes a%22b, while braces are left to that escaping.
            target.replace(QLatin1Char('\\'), QStringLiteral("%5C")).replace(QLatin1Char('"'), QStringLiteral("%22"));
            QByteArray instruction;
            appendRichTextWriterText(instruction, target);
            m_body += "{\\field{\\*\\fldinst{HYPERLINK \"" + instruction + "\"}}{\\fldrslt " + group + "}}";
        }
    }

    /// In a package, an attachment character that holds a file refers to it
    /// by name; the character after the graphic group stands for it in the
    /// text, as RTFD readers expect.
    void appendTextWithAttachments(QByteArray &out, const QString &runText, const AttributeRun &run) {
        const std::shared_ptr<FileTextAttachment> attachment =
            std::dynamic_pointer_cast<FileTextAttachment>(textAttachment(run.attributes.value(TextAttributeName::attachment)));
        qsizetype from = 0;
        // Runs one step past the end so that the last pass writes the text after the final
        // attachment character: for two letters, an attachment and a letter, it writes at index 2
        // and again at index 4.
        for (qsizetype index = 0; index <= runText.size(); ++index) {
            if (index < runText.size() && runText.at(index) != QChar(0xFFFC))
                continue;
            appendRichTextWriterText(out, runText.mid(from, index - from));
            from = index + 1;
            // The text before the character is already written, so an attachment of another kind,
            // or one without contents, loses only its own character.
            if (index == runText.size() || !attachment || attachment->contents().isEmpty())
                continue;
            // The name is made unique before use, since the file entry and the reference in the
            // text must agree. A run with two attachment characters adds the file twice, under
            // different names.
            const QString name = richTextWriterPackageName(attachment->preferredFilename(), m_usedNames);
            m_package->files.append({name, attachment->contents()});
            out += "{{\\NeXTGraphic ";
            appendRichTextWriterText(out, name);
            out += " \\width0 \\height0\n}\\'ac}";
        }
    }

    static constexpr int maximumColumns = 1000;
    static constexpr double defaultColumnWidth = 100;

    const AttributedString &m_text;
    RichTextPackage *m_package = nullptr;
    RichTextWriterTables m_tables;
    QByteArray m_body;
    // Holds lower-cased names, matching the lookup in richTextWriterPackageName, and starts with
    // the text document's own.
    QSet<QString> m_usedNames{QStringLiteral("txt.rtf")};
};

} // namespace

QByteArray richTextDocument(const AttributedString &text, const RichTextDocumentAttributes &attributes) {
    RichTextWriterSession session(text, nullptr);
    return session.document(attributes);
}

RichTextPackage richTextPackage(const AttributedString &text, const RichTextDocumentAttributes &attributes) {
    RichTextPackage package;
    // The session appends to package.files while document() runs, so the package has to exist
    // before it and stay in place until it returns.
    RichTextWriterSession session(text, &package);
    package.textDocument = session.document(attributes);
    return package;
}

QString richTextPackageTextDocumentName() { return QStringLiteral("TXT.rtf"); }

} // namespace platform
