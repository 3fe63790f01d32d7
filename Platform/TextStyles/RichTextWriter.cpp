#include "Platform/TextStyles/RichTextWriter.h"

#include <QList>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include "Platform/TextStyles/Color.h"
#include "Platform/TextStyles/Font.h"
#include "Platform/TextStyles/TextAttributeName.h"
#include "Platform/Values/AttributedString.h"

namespace platform {

namespace {

/// The font and colour tables, gathered from the runs before any text is
/// written: RTF names both by index.
struct RichTextWriterTables {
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
        case u'\r': continue;
        case u'\t': out += "\\tab "; continue;
        case 0x2028: out += "\\line "; continue;
        case 0x2029: out += "\\par\n"; continue;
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

QByteArray richTextWriterFormat(const Attributes &attributes, RichTextWriterTables &tables) {
    QByteArray format;
    const QVariant fontValue = attributes.value(TextAttributeName::font);
    const Font font = fontValue.canConvert<Font>() ? fontValue.value<Font>() : Font(QString(), 12);
    format += "\\f" + QByteArray::number(tables.fontIndex(font.family()));
    format += "\\fs" + QByteArray::number(std::max(2, int(std::lround(font.pointSize() * 2))));
    if (font.traits().testFlag(FontTrait::bold))
        format += "\\b";
    if (font.traits().testFlag(FontTrait::italic))
        format += "\\i";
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

QString richTextWriterLink(const Attributes &attributes) {
    const QVariant link = attributes.value(TextAttributeName::link);
    if (link.metaType().id() == QMetaType::QUrl)
        return link.toUrl().toString(QUrl::FullyEncoded);
    return link.metaType().id() == QMetaType::QString ? link.toString() : QString();
}

} // namespace

QByteArray richTextDocument(const AttributedString &text) {
    RichTextWriterTables tables;
    QByteArray body;
    for (const AttributeRun &run : text.runs()) {
        const QString runText = text.string().mid(run.range.location, run.range.length);
        QByteArray group = "{" + richTextWriterFormat(run.attributes, tables) + " ";
        appendRichTextWriterText(group, runText);
        group += "}";
        const QString link = richTextWriterLink(run.attributes);
        if (link.isEmpty()) {
            body += group;
            continue;
        }
        // The instruction quotes the target: a quote or backslash inside it
        // would end the target early, so those are percent-encoded.
        QString target = link;
        target.replace(QLatin1Char('\\'), QStringLiteral("%5C")).replace(QLatin1Char('"'), QStringLiteral("%22"));
        QByteArray instruction;
        appendRichTextWriterText(instruction, target);
        body += "{\\field{\\*\\fldinst{HYPERLINK \"" + instruction + "\"}}{\\fldrslt " + group + "}}";
    }
    QByteArray document = "{\\rtf1\\ansi\\ansicpg1252\\uc1\\deff0{\\fonttbl";
    for (qsizetype index = 0; index < tables.families.size(); ++index) {
        QString name = tables.families.at(index);
        name.remove(QLatin1Char(';'));
        document += "{\\f" + QByteArray::number(index) + "\\fnil\\fcharset0 ";
        appendRichTextWriterText(document, name);
        document += ";}";
    }
    document += "}{\\colortbl;";
    for (const Color &color : std::as_const(tables.colors)) {
        document += "\\red" + QByteArray::number(richTextWriterComponent(color.red())) + "\\green" +
                    QByteArray::number(richTextWriterComponent(color.green())) + "\\blue" +
                    QByteArray::number(richTextWriterComponent(color.blue())) + ";";
    }
    document += "}\n" + body + "}";
    return document;
}

} // namespace platform
