/*
 * Writes notes as HTML and reads HTML back into a note. For writing, the paragraphs of a section
 * pass in order through one HTMLBodyWriter, which remembers the open block, so neighbouring
 * paragraphs share a list, quote or code block; its finish call closes what is still open. For
 * reading, a string is encoded as UTF-8 and handed, with the HTML adaptor as event source, to the
 * shared markup converter.
 */
#include "ImportExport/Markup/HTMLSectionConverter.h"
#include <QStringEncoder>
#include "ImportExport/Markup/HTMLAdaptor.h"
#include "ImportExport/SectionConversionError.h"
#include "Models/InlineMetadata.h"
#include "Models/InlineStyle.h"
#include "Models/Paragraph.h"
#include "Models/Section.h"
#include "OrvexFoundation/Text/AttributedStringUtilities.h"

namespace ondrix {

namespace {

// The container a paragraph sits in, as opposed to HTMLLineElement, which wraps the single line.
// The indent carries meaning for the list kinds alone.
struct HTMLBlockStyle {
    enum class Kind { checkList, numberedList, bulletList, quote, code };
    Kind kind;
    quint64 indent = 0;

    [[nodiscard]] bool isList() const { return kind == Kind::checkList || kind == Kind::numberedList || kind == Kind::bulletList; }
    [[nodiscard]] const char *openingTag() const {
        switch (kind) {
        case Kind::checkList:
        case Kind::bulletList: return "<ul>";
        case Kind::numberedList: return "<ol>";
        case Kind::quote: return "<blockquote>";
        case Kind::code: return "<code><pre>";
        }
        return "";
    }
    [[nodiscard]] const char *closingTag() const {
        switch (kind) {
        case Kind::checkList:
        case Kind::bulletList: return "</ul>";
        case Kind::numberedList: return "</ol>";
        case Kind::quote: return "</blockquote>";
        case Kind::code: return "</pre></code>";
        }
        return "";
    }
    // Equal styles mean that the open container goes on. Quotes and code blocks match by kind,
    // while lists must also agree in indent, since a change of level opens or closes containers.
    friend bool operator==(const HTMLBlockStyle &a, const HTMLBlockStyle &b) {
        return a.kind == b.kind && (!a.isList() || a.indent == b.indent);
    }
};

struct HTMLLineElement {
    QString opening;
    QString closing;
};

// The ampersand must be replaced first. Otherwise "<" would become "&lt;" and then "&amp;lt;".
QString escapedHTMLText(const QString &text) {
    QString escaped = text;
    escaped.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    escaped.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    escaped.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    return escaped;
}

// The value is written between double quotes, so a quote inside it would end the attribute early.
// The ampersand again goes first.
QString escapedHTMLAttributeValue(const QString &text) {
    QString escaped = text;
    escaped.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    escaped.replace(QLatin1Char('"'), QStringLiteral("&quot;"));
    return escaped;
}

// Escapes each markup character in place, so the runs keep their attributes.
void escapeHTMLCharacters(platform::MutableAttributedString &text) {
    const QString plain = text.string();
    // Runs from the end because each replacement lengthens the text, for example from one
    // character to four for "<". The indexes still to be visited, taken from the unescaped copy,
    // stay valid.
    for (qsizetype index = plain.size() - 1; index >= 0; --index) {
        const QChar character = plain.at(index);
        if (character == QLatin1Char('&') || character == QLatin1Char('<') || character == QLatin1Char('>'))
            text.replaceCharacters(platform::Range(index, 1), escapedHTMLText(QString(character)));
    }
}

class HTMLBodyWriter {
public:
    // Writes one paragraph in a fixed order: escape the text, choose block and line element,
    // switch the open block, add inline tags, append. Escaping has to come before the inline tags,
    // or the tags themselves would be escaped.
    void write(const Paragraph &paragraph) {
        platform::MutableAttributedString text(paragraph.contentText());
        escapeHTMLCharacters(text);
        // Drops at most one trailing white space character, such as a paragraph's own line break.
        // The writer adds a line break after every paragraph itself.
        if (!text.isEmpty() && text.string().back().isSpace())
            text.deleteCharacters(platform::Range(text.length() - 1, 1));

        const ParagraphStyle style = paragraph.paragraphStyle();
        std::optional<HTMLBlockStyle> block;
        std::optional<HTMLLineElement> line;
        switch (style.styleCase()) {
        case ParagraphStyle::Case::body:
            // Any indentation above 0 turns a body paragraph into a quote, and the depth is not
            // kept: levels 1 and 3 give the same single blockquote.
            if (style.indentationLevel().value_or(0) == 0)
                line = HTMLLineElement{QStringLiteral("<p>"), QStringLiteral("</p>")};
            else
                block = HTMLBlockStyle{HTMLBlockStyle::Kind::quote};
            break;
        case ParagraphStyle::Case::heading: {
            // A heading style without a level is written as heading1.
            const QString level = QString::number(rawValue(style.headingLevel().value_or(HeadingLevel::heading1)));
            line = HTMLLineElement{QStringLiteral("<h") + level + QLatin1Char('>'),
                                   QStringLiteral("</h") + level + QLatin1Char('>')};
            break;
        }
        case ParagraphStyle::Case::list: {
            const ParagraphStyle::ListProperties list = *style.listProperties();
            // Every list style other than numbered becomes a bullet list.
            block = HTMLBlockStyle{list.listStyle == ListStyle::numbered ? HTMLBlockStyle::Kind::numberedList
                                                                         : HTMLBlockStyle::Kind::bulletList,
                                   list.level};
            break;
        }
        case ParagraphStyle::Case::checklist: {
            const ParagraphStyle::ChecklistProperties checklist = *style.checklistProperties();
            // Sets the line element as well as the block, so the plain list item chosen further
            // down does not replace the one holding the checkbox.
            block = HTMLBlockStyle{HTMLBlockStyle::Kind::checkList, checklist.indentationLevel};
            line = HTMLLineElement{checklist.isChecked ? QStringLiteral("<li><input type=\"checkbox\" checked>")
                                                       : QStringLiteral("<li><input type=\"checkbox\" >"),
                                   QStringLiteral("</li>")};
            break;
        }
        case ParagraphStyle::Case::preformatted:
            block = HTMLBlockStyle{HTMLBlockStyle::Kind::code};
            break;
        }

        // Has to run before the checks below, which read m_current as the block of this paragraph,
        // and before the text is appended, so that the container tags precede it.
        changeBlock(block);
        if (!(m_current && m_current->kind == HTMLBlockStyle::Kind::code))
            writeInlineMarkup(text);
        // Fills in the line element where the style set none. Code lines stay bare, as the line
        // break added after each one separates them inside the pre element.
        if (!line && m_current) {
            switch (m_current->kind) {
            case HTMLBlockStyle::Kind::bulletList:
            case HTMLBlockStyle::Kind::numberedList:
            case HTMLBlockStyle::Kind::checkList:
                line = HTMLLineElement{QStringLiteral("<li>"), QStringLiteral("</li>")};
                break;
            case HTMLBlockStyle::Kind::quote:
                line = HTMLLineElement{QStringLiteral("<p>"), QStringLiteral("</p>")};
                break;
            case HTMLBlockStyle::Kind::code:
                break;
            }
        }
        if (line)
            m_body += line->opening;
        m_body += text.string();
        if (line)
            m_body += line->closing;
        m_body += QLatin1Char('\n');
    }

    // Call after the last paragraph; leaving the current block writes the closing tags still owed.
    QString finish() {
        changeBlock(std::nullopt);
        return m_body;
    }

private:
    // Closes from the innermost list outwards and stops when none is left, so a count that is too
    // large does no harm.
    void closeContainers(qsizetype count) {
        for (; count > 0 && !m_containers.empty(); --count) {
            m_body += QLatin1String(m_containers.back().closingTag());
            m_containers.pop_back();
        }
    }

    // Moves from the open block to the next one, writing only the tags that differ. A bullet item
    // at indent 0 followed by one at indent 2 opens two more lists, three in all; going back to 0
    // closes two. A switch from bullets to numbers at indent 1 closes both lists and opens two new
    // ones.
    void changeBlock(const std::optional<HTMLBlockStyle> &next) {
        if (next == m_current)
            return;
        if (m_current && m_current->isList()) {
            if (next && next->kind == m_current->kind)
                closeContainers(m_current->indent > next->indent ? qsizetype(m_current->indent - next->indent) : 0);
            else
                closeContainers(qsizetype(m_containers.size()));
        } else if (m_current) {
            m_body += QLatin1String(m_current->closingTag());
        }
        m_current = next;
        if (!next)
            return;
        if (next->isList()) {
            // A list at indent 0 already needs one container, hence the extra one.
            const quint64 wanted = next->indent + 1;
            while (m_containers.size() < wanted) {
                m_containers.push_back(*next);
                m_body += QLatin1String(next->openingTag());
            }
        } else {
            m_body += QLatin1String(next->openingTag());
        }
    }

    static void writeInlineMarkup(platform::MutableAttributedString &text) {
        struct Enclosure {
            QString attribute;
            const char *left;
            const char *right;
        };
        // Inline fixed-width text is written as <code>: a <pre> inside a
        // paragraph would end the paragraph in an HTML reader.
        const Enclosure enclosures[] = {
            {rawValue(InlineStyle::bold), "<b>", "</b>"},
            {rawValue(InlineStyle::italic), "<i>", "</i>"},
            {rawValue(InlineStyle::underline), "<u>", "</u>"},
            {rawValue(InlineStyle::fixedWidth), "<code>", "</code>"},
            {rawValue(InlineStyle::strikethrough), "<strike>", "</strike>"},
            {rawValue(InlineStyle::superscript), "<sup>", "</sup>"},
            {rawValue(InlineStyle::subscriptStyle), "<sub>", "</sub>"},
            {rawValue(InlineMetadata::AttributeKey::tag), "#", ""},
            {rawValue(InlineMetadata::AttributeKey::reminder), "#", ""},
            {rawValue(InlineMetadata::AttributeKey::person), "@", ""},
        };
        // Most entries wrap their range in a pair of tags, while tags, reminders and persons only
        // gain a leading "#" or "@".
        for (const Enclosure &enclosure : enclosures)
            orvex::encloseRanges(text, enclosure.attribute, QLatin1String(enclosure.left), QLatin1String(enclosure.right));

        const QString linkKey = rawValue(InlineMetadata::AttributeKey::link);
        // Goes backwards because each link grows by its tags; the ranges still to come lie before
        // it and keep their positions.
        orvex::enumerate(text, linkKey, std::nullopt, platform::AttributedString::EnumerationOption::reverse,
                         [&](const QVariant &value, platform::Range range, bool &) {
                             const std::optional<InlineMetadata> link =
                                 InlineMetadata::withStringAttributeValue(orvex::StringAttribute(linkKey, value));
                             // Falls back to the attribute's string form when the value does not
                             // yield a link payload.
                             const QString target =
                                 link && link->linkPayload() ? *link->linkPayload() : value.toString();
                             // Builds on a copy of the attributed range, so the link text keeps
                             // its attributes and the inline tags already written into it.
                             platform::MutableAttributedString replacement(text.attributedSubstring(range));
                             replacement.insert(platform::AttributedString(QStringLiteral("<a href=\"") +
                                                                           escapedHTMLAttributeValue(target) +
                                                                           QStringLiteral("\">")),
                                                0);
                             replacement.append(platform::AttributedString(QStringLiteral("</a>")));
                             text.replaceCharacters(range, replacement);
                         });
    }

    // The block of the last paragraph written; empty before the first one, after a plain paragraph
    // or heading, and after finish.
    std::optional<HTMLBlockStyle> m_current;
    // Open lists only, outermost first. While a list is current there are indent + 1 of them;
    // quotes and code blocks are tracked by m_current alone.
    std::vector<HTMLBlockStyle> m_containers;
    QString m_body;
};

} // namespace

QString HTMLSectionConverter::convert(const Section &section) {
    HTMLBodyWriter writer;
    for (const Paragraph &paragraph : section.paragraphs())
        writer.write(paragraph);
    const QString body = writer.finish();
    // Without the document tags the title is left out too, since it appears only in the head and
    // in the h1 above the body.
    if (!includeDocumentLevelTags)
        return body;
    const QString title = escapedHTMLText(section.title());
    return QStringLiteral("<!DOCTYPE HTML>\n<html>\n    <head>\n        <title>") + title +
           QStringLiteral("</title>\n    </head>\n    <body>\n    <h1>") + title + QStringLiteral("</h1>\n    ") + body +
           QStringLiteral("\n    </body>\n</html>");
}

// Each note is converted on its own, so with document-level tags on, the result holds several
// complete documents in a row. The rule stands between notes and not after the last; an empty list
// gives an empty string.
QString HTMLSectionConverter::convert(const QList<Section> &sections) {
    QString result;
    for (qsizetype index = 0; index < sections.size(); ++index) {
        result += convert(sections.at(index)) + QStringLiteral("\n\n");
        if (index + 1 < sections.size())
            result += QStringLiteral("\n\n<hr>\n\n");
    }
    return result;
}

Section HTMLSectionConverter::convert(const QString &string) {
    QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    const QByteArray data = encoder.encode(string);
    // Meaningful only after the encoding above has run. An unpaired surrogate, for instance, has
    // no UTF-8 form and ends here.
    if (encoder.hasError())
        throw SectionConversionError(SectionConversionError::Case::dataGenerationFailed);
    return section(data);
}

Section HTMLSectionConverter::section(const QByteArray &data) {
    return MarkupSectionConverter::convert(data, &HTMLAdaptor::create);
}

} // namespace ondrix
