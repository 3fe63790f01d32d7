/*
 * Brings attributed text into the form a table cell stores. Normalizing deletes the object
 * replacement characters, strips a fixed set of attribute keys and lays the body style over what
 * is left; aligning then puts a single platform paragraph style over the whole text. The combined
 * function at the end runs both on its own copy, so the caller's text stays as it was. Both steps
 * return early on empty text, which has no characters to carry attributes.
 */
#include "Tables/TableCellText.h"

#include "Models/InlineMetadata.h"
#include "Models/ParagraphStyle.h"
#include "Platform/TextStyles/TextAttributeName.h"
#include "Platform/TextStyles/TextParagraphStyle.h"
#include "TextTransformation/Tokens/TextToken.h"

namespace ondrix {

using platform::AttributedString;
using platform::MutableAttributedString;
using platform::Range;

namespace {

// Built once, on the first call, and kept for later ones. The metadata part is the complement of
// the compatible keys, so a key newly listed in allKeys() is stripped from cells until it is also
// listed as compatible.
const QList<QString> &removableKeys() {
    static const QList<QString> keys = [] {
        QList<QString> names;
        for (const InlineMetadata::AttributeKey key : InlineMetadata::allKeys())
            if (!InlineMetadata::tableCellCompatibleKeys().contains(key))
                names.append(rawValue(key));
        for (const ParagraphStyle::AttributeKey key :
             {ParagraphStyle::AttributeKey::heading, ParagraphStyle::AttributeKey::list,
              ParagraphStyle::AttributeKey::checklist, ParagraphStyle::AttributeKey::body,
              ParagraphStyle::AttributeKey::preformatted})
            names.append(rawValue(key));
        names.append(TextToken::attributeName());
        return names;
    }();
    return keys;
}

platform::TextAlignment platformAlignment(TableTextAlignment alignment) {
    switch (alignment) {
    case TableTextAlignment::left:
        return platform::TextAlignment::left;
    case TableTextAlignment::center:
        return platform::TextAlignment::center;
    case TableTextAlignment::right:
        return platform::TextAlignment::right;
    }
    return platform::TextAlignment::left;
}

} // namespace

void normalizeForTableCell(MutableAttributedString &text) {
    const QString objectReplacement(QChar(0xFFFC));
    const QString string = text.string();
    // Searches backwards through a snapshot taken before the first deletion: each deletion moves
    // only characters already passed, so the remaining indexes still fit. With replacement
    // characters at 1 and 3, index 3 goes first, then 1. The test for 0 ends the loop, because
    // lastIndexOf reads a start of -1 as the last character and would begin again.
    for (qsizetype index = string.lastIndexOf(objectReplacement); index >= 0;
         index = index == 0 ? -1 : string.lastIndexOf(objectReplacement, index - 1))
        text.deleteCharacters(Range(index, 1));
    if (text.isEmpty())
        return;
    const Range whole = text.wholeRange();
    // The body style is added after the paragraph styles go and before the
    // metadata does; no key of one group names another, so one pass of
    // removals followed by the addition gives the same text.
    for (const QString &key : removableKeys())
        text.removeAttribute(key, whole);
    const orvex::StringAttribute body = ParagraphStyle::body(0).stringAttributeValue();
    text.addAttribute(body.key(), body.value(), whole);
}

void setParagraphAlignment(MutableAttributedString &text, TableTextAlignment alignment) {
    if (text.isEmpty())
        return;
    platform::TextParagraphStyle style = platform::TextParagraphStyle::defaultParagraphStyle();
    text.enumerateAttribute(platform::TextAttributeName::paragraphStyle, text.wholeRange(), {},
                            [&](const QVariant &value, Range, bool &stop) {
                                // Ranges without a paragraph style are skipped. The first range
                                // that has one ends the search, even when its value is of another
                                // type, and then the default style is kept.
                                if (!value.isValid())
                                    return;
                                if (value.metaType() == QMetaType::fromType<platform::TextParagraphStyle>())
                                    style = value.value<platform::TextParagraphStyle>();
                                stop = true;
                            });
    // Only the alignment is replaced; the other settings of the style that was found carry over to
    // the whole text.
    style.alignment = platformAlignment(alignment);
    text.addAttribute(platform::TextAttributeName::paragraphStyle, QVariant::fromValue(style), text.wholeRange());
}

AttributedString tableCellText(const AttributedString &text, TableTextAlignment alignment) {
    MutableAttributedString copy(text);
    normalizeForTableCell(copy);
    setParagraphAlignment(copy, alignment);
    return copy;
}

} // namespace ondrix
