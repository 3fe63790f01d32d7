/*
 * Turns the tags of note markup into changes to the one ENMLState that the parser holds.
 * Constructors read a tag's name, CSS and attributes, add() appends text to the pending paragraph,
 * and valueForParser ends what the element opened. Blocks finish the pending paragraph at both
 * ends and restore the style state they saved, so heading, indent, list and code block settings
 * last only as long as the block. Inline elements carry their style themselves, but a font size
 * also goes to the state, where it counts for the whole paragraph.
 */
#include "ImportExport/Markup/ENMLElements.h"
#include "ImportExport/Markup/MarkupNumberText.h"
#include "ImportExport/Markup/MarkupParser.h"
#include <QUrl>
#include "Models/InlineMetadata.h"
#include "Models/InlineStyle.h"
#include "TextTransformation/Links/OpenableLink.h"
#include "OrvexFoundation/Core/StringAttribute.h"

namespace ondrix {

namespace {

// The hash is built once and returned by reference, so the iterators that applyENMLStyle takes
// from two separate calls belong to the same container and can be compared.
const QHash<QString, InlineStyle> &enmlTagStyles() {
    static const QHash<QString, InlineStyle> styles = {
        {QStringLiteral("b"), InlineStyle::bold},          {QStringLiteral("strong"), InlineStyle::bold},
        {QStringLiteral("i"), InlineStyle::italic},        {QStringLiteral("em"), InlineStyle::italic},
        {QStringLiteral("u"), InlineStyle::underline},     {QStringLiteral("s"), InlineStyle::strikethrough},
        {QStringLiteral("strike"), InlineStyle::strikethrough}, {QStringLiteral("sub"), InlineStyle::subscriptStyle},
        {QStringLiteral("sup"), InlineStyle::superscript}, {QStringLiteral("code"), InlineStyle::fixedWidth},
        {QStringLiteral("tt"), InlineStyle::fixedWidth},
    };
    return styles;
}

struct ENMLCssStyle {
    const char *property;
    const char *value;
    InlineStyle style;
};

// One property may appear in several rows. Each row is tested on its own against the whole value,
// so a declaration sets a style only when its value equals the row's text exactly.
const std::vector<ENMLCssStyle> &enmlCssStyles() {
    static const std::vector<ENMLCssStyle> styles = {
        {"font-weight", "bold", InlineStyle::bold},
        {"font-style", "italic", InlineStyle::italic},
        {"text-decoration", "underline", InlineStyle::underline},
        {"text-decoration", "line-through", InlineStyle::strikethrough},
        {"vertical-align", "super", InlineStyle::superscript},
        {"vertical-align", "sub", InlineStyle::subscriptStyle},
    };
    return styles;
}

std::optional<HeadingLevel> enmlHeadingTag(const QString &name) {
    if (name.size() != 2 || name.at(0) != QLatin1Char('h'))
        return std::nullopt;
    // The digit's code minus that of '0' gives the level: "h3" yields 51 - 48 = 3. The conversion
    // to HeadingLevel decides which numbers count.
    return fromRawValue(std::type_identity<HeadingLevel>(), qint64(name.at(1).unicode()) - '0');
}

bool isNewlineCharacter(QChar character) {
    const char16_t unit = character.unicode();
    // The range 0x0A to 0x0D covers line feed, vertical tab, form feed and carriage return; the
    // others are next line and the Unicode line and paragraph separators.
    return (unit >= 0x0A && unit <= 0x0D) || unit == 0x85 || unit == 0x2028 || unit == 0x2029;
}

// Only the two ends are trimmed: "\n a\nb\n" becomes " a\nb", with the leading space and the inner
// break kept. Text made of newlines alone comes back empty, since the first loop runs start up to
// end.
QString trimmingNewlines(const QString &text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isNewlineCharacter(text.at(start)))
        ++start;
    while (end > start && isNewlineCharacter(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

QString trimmingSpacesAndTabs(const QString &text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    const auto isBlank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (start < end && isBlank(text.at(start)))
        ++start;
    while (end > start && isBlank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

// Inline styles from the element's name and CSS, and the font size from its
// CSS unless a code block is open.
void applyENMLStyle(QVariantMap &style, const QString &kind, const MarkupAttributes &attributes, ENMLState &state) {
    if (const auto tagStyle = enmlTagStyles().constFind(kind); tagStyle != enmlTagStyles().constEnd())
        style.insert(rawValue(*tagStyle), true);
    const QHash<QString, QString> css = styleProperties(attributes, QStringLiteral("style"));
    for (const ENMLCssStyle &cssStyle : enmlCssStyles()) {
        // A property that is absent reads as an empty string, which equals none of the table's
        // values.
        if (css.value(QLatin1String(cssStyle.property)) == QLatin1String(cssStyle.value))
            style.insert(rawValue(cssStyle.style), true);
    }
    // A block calls this before it marks itself as a code block, so the size on the block's own
    // tag is still read, while sizes on elements nested in it are ignored.
    if (state.styleState.isCodeblock || css.isEmpty())
        return;
    const auto font = css.constFind(QStringLiteral("font"));
    const auto fontSize = css.constFind(QStringLiteral("font-size"));
    // "font" wins over "font-size" when both are declared, whatever their order.
    const QString value = font != css.constEnd() ? *font : fontSize != css.constEnd() ? *fontSize : QString();
    if (font == css.constEnd() && fontSize == css.constEnd())
        return;
    // A value with nothing before its first "p" has no number to read: the
    // size stays unset rather than becoming 0.
    const QString number = value.section(QLatin1Char('p'), 0, 0);
    if (number.isEmpty())
        return;
    const double size = markupnumbertext::doubleValue(number);
    // The size belongs to the pending paragraph until finishParagraph takes it; if several
    // elements name one, the last counts. The copy in the style applies just to this element's own
    // text.
    state.currentSize = size;
    style.insert(QStringLiteral("size"), size);
}

} // namespace

QHash<QString, QString> styleProperties(const MarkupAttributes &from, const QString &attribute) {
    QHash<QString, QString> properties;
    const auto value = from.constFind(attribute);
    if (value == from.constEnd())
        return properties;
    for (const QString &declaration : value->split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList parts = declaration.split(QLatin1Char(':'), Qt::SkipEmptyParts);
        // Empty parts are skipped before the count, so "color:" has one part and is dropped, while
        // "color::red" has two and is kept.
        if (parts.size() == 2)
            properties.insert(trimmingSpacesAndTabs(parts.at(0)), trimmingSpacesAndTabs(parts.at(1)));
    }
    return properties;
}

ENMLStyledElement::ENMLStyledElement(const QString &kind, const MarkupAttributes &attributes,
                                     MarkupParser<ENMLState> &parser)
    : MarkupElement<ENMLState>(kind, attributes, parser) {
    applyENMLStyle(m_style, kind, attributes, parser.state());
}

void ENMLStyledElement::add(const QString &text, MarkupParser<ENMLState> &parser) {
    const QString trimmed = trimmingNewlines(text);
    // Line breaks that merely lay out the markup between tags add nothing here, but a text of
    // spaces is kept because it may separate words.
    if (trimmed.isEmpty())
        return;
    ENMLState &state = parser.state();
    if (state.openLinks.isEmpty()) {
        state.text.append(platform::AttributedString(trimmed, m_style));
        return;
    }
    QVariantMap style = m_style;
    // The link comes from the state and not from the element, so bold text inside a link is linked
    // too. With nested links the innermost applies. It goes into a copy, which leaves m_style as
    // the element's own style.
    const orvex::StringAttribute link = InlineMetadata::link(state.openLinks.constLast()).stringAttributeValue();
    style.insert(link.key(), link.value());
    state.text.append(platform::AttributedString(trimmed, style));
}

ENMLLinkElement::ENMLLinkElement(const QString &kind, const MarkupAttributes &attributes,
                                 MarkupParser<ENMLState> &parser)
    : ENMLStyledElement(kind, attributes, parser) {
    ENMLState &state = parser.state();
    const auto href = attributes.constFind(QStringLiteral("href"));
    if (!state.readsLinks || href == attributes.constEnd())
        return;
    // Only a web or mail address becomes a link: a relative one has no page
    // to be relative to once in a note, a file one names a place on the
    // writer's computer, and any other scheme (javascript:, data:, a custom
    // handler) would hand the desktop a program to run. Those keep their words.
    const QUrl url(href->trimmed());
    if (!isOpenableLink(url) || url.isLocalFile())
        return;
    state.openLinks.append(url.toString(QUrl::FullyEncoded));
    // Records that this element pushed an entry, so that valueForParser pops that one and no
    // other.
    m_opened = true;
}

std::optional<QVariant> ENMLLinkElement::valueForParser(MarkupParser<ENMLState> &parser) {
    // A link element whose href was refused pushed nothing; popping regardless would end an
    // enclosing link too early.
    if (m_opened && !parser.state().openLinks.isEmpty())
        parser.state().openLinks.removeLast();
    m_opened = false;
    return ENMLStyledElement::valueForParser(parser);
}

ENMLParagraphElement::ENMLParagraphElement(const QString &kind, const MarkupAttributes &attributes,
                                           MarkupParser<ENMLState> &parser)
    : ENMLStyledElement(kind, attributes, parser, DeferredStyle{}) {
    ENMLState &state = parser.state();
    // Must come before the style is read: finishParagraph uses and then clears currentSize, so a
    // size read earlier would go to the preceding paragraph and be lost to this one.
    state.finishParagraph(false, kind);
    // Saved before this block changes anything, so closing it brings back exactly the enclosing
    // context.
    m_savedStyleState = state.styleState;
    applyENMLStyle(m_style, kind, attributes, state);
    // Other names leave the heading alone, so a "div" inside an "h1" still makes heading text.
    if (const std::optional<HeadingLevel> heading = enmlHeadingTag(kind))
        state.styleState.heading = heading;
    const QHash<QString, QString> css = styleProperties(attributes, QStringLiteral("style"));
    if (const auto margin = css.constFind(QStringLiteral("margin-left")); margin != css.constEnd())
        state.setIndent(*margin);
    if (kind == QLatin1String("pre"))
        state.styleState.isCodeblock = true;
    else if (const auto codeblock = css.constFind(QStringLiteral("-en-codeblock")); codeblock != css.constEnd())
        state.styleState.isCodeblock = markupnumbertext::boolValue(*codeblock);
}

std::optional<QVariant> ENMLParagraphElement::valueForParser(MarkupParser<ENMLState> &parser) {
    // The paragraph has to be finished while this block's style state still holds, because
    // finishParagraph picks the paragraph style from it; restoring first would give the text the
    // outer style.
    parser.state().finishParagraph(true, kind());
    parser.state().styleState = m_savedStyleState;
    return std::nullopt;
}

ENMLBulletListElement::ENMLBulletListElement(const QString &kind, const MarkupAttributes &attributes,
                                             MarkupParser<ENMLState> &parser, ListStyle listStyle)
    : ENMLParagraphElement(kind, attributes, parser) {
    ENMLState::StyleState &styleState = parser.state().styleState;
    // The base constructor has already saved the outer state, so these changes end with the list.
    // An outermost list keeps its indent, a list within it gets one more, and at the maximum level
    // the indent stays put.
    if (styleState.listStyle && styleState.indent < ParagraphStyle::maximumIndentationLevel)
        styleState.indent += 1;
    styleState.listStyle = listStyle;
}

ENMLToDoElement::ENMLToDoElement(const QString &kind, const MarkupAttributes &attributes,
                                 MarkupParser<ENMLState> &parser)
    : MarkupElement<ENMLState>(kind, attributes, parser) {
    if (const auto checked = attributes.constFind(QStringLiteral("checked")); checked != attributes.constEnd())
        parser.state().checkboxState = markupnumbertext::boolValue(*checked);
}

ENMLAttachmentElement::ENMLAttachmentElement(const QString &kind, const MarkupAttributes &attributes,
                                             MarkupParser<ENMLState> &parser)
    : MarkupElement<ENMLState>(kind, attributes, parser) {
    if (const auto value = attributes.constFind(QStringLiteral("hash")); value != attributes.constEnd())
        hash = *value;
    if (const auto value = attributes.constFind(QStringLiteral("type")); value != attributes.constEnd())
        type = *value;
    // Without both attributes nothing is recorded. The position is the length of the text read so
    // far, 3 after "abc"; the text itself gains no placeholder.
    if (hash && type)
        parser.state().attachments.append(ENMLAttachment{*hash, *type, parser.state().text.length()});
}

} // namespace ondrix
