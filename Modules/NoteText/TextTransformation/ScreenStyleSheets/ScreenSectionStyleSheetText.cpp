// What screen style sheets do to runs of text: inline styles, their
// recovery from fonts, tokens, symbols, search highlights and the alignment
// of right-to-left paragraphs.
#include <QChar>
#include "OrvexFoundation/Core/StringAttribute.h"
#include "OrvexFoundation/Text/AttributedStringUtilities.h"
#include "Platform/Images/Image.h"
#include "Platform/TextStyles/TextAttachment.h"
#include "Platform/TextStyles/TextAttributeName.h"
#include "Platform/Values/AttributedString.h"
#include "Platform/Values/Value.h"
#include "TextTransformation/ScreenStyleSheets/ScreenSectionStyleSheet.h"
#include "TextTransformation/Tokens/TextToken.h"

namespace ondrix {

using platform::MutableAttributedString;
using platform::Range;
namespace names = platform::TextAttributeName;

namespace {

/// The style a face's name gives: what follows the last "-" of a
/// PostScript name ("Helvetica-BoldOblique"), else the words after the
/// family's first ("Arial Bold Italic"). Rich text often names a face this
/// way and leaves its bold and italic switches off.
QString faceStyleName(const QString &name) {
    // Both a dash and a space may occur in one name, and the dash wins. The last dash is used, so
    // "Helvetica-BoldOblique" gives "BoldOblique".
    const qsizetype dash = name.lastIndexOf(u'-');
    if (dash >= 0)
        return name.mid(dash + 1);
    // Everything after the first space is kept: "Arial Bold Italic" gives "Bold Italic", and
    // "Avenir Next" gives "Next", which holds none of the words the callers look for. A one-word
    // name gives an empty string, so it can't match either.
    const qsizetype space = name.indexOf(u' ');
    return space >= 0 ? name.mid(space + 1) : QString();
}

// Any one of three signs is enough: the bold trait, a weight of semibold or more, or a word in the
// face's name. The name is tried last because it only matters when the font's own switches say
// nothing.
bool isBoldFace(const platform::Font &font) {
    if (font.traits().testFlag(platform::FontTrait::bold) || font.weight() >= platform::Font::semiboldWeight)
        return true;
    const QString style = faceStyleName(font.family());
    // The words are matched anywhere in the style part and in any case, so "SemiBold" and
    // "BoldOblique" count as bold too.
    for (const QLatin1String word : {QLatin1String("bold"), QLatin1String("black"), QLatin1String("heavy")})
        if (style.contains(word, Qt::CaseInsensitive))
            return true;
    return false;
}

bool isItalicFace(const platform::Font &font) {
    if (font.traits().testFlag(platform::FontTrait::italic))
        return true;
    const QString style = faceStyleName(font.family());
    return style.contains(QLatin1String("italic"), Qt::CaseInsensitive) ||
           style.contains(QLatin1String("oblique"), Qt::CaseInsensitive);
}

// Tests the stored type before the value, so nothing is converted on the way: a bool true, a
// double 1.0 or the text "1" is not accepted. A missing attribute arrives as an invalid variant
// and ends in the default branch as false.
bool isIntegerOne(const QVariant &value) {
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return value.toLongLong() == 1;
    default:
        return false;
    }
}

// Accepts only values stored as floating point. An integer or a missing attribute gives no value,
// which lets the caller tell "no offset" from an offset of zero.
std::optional<double> floatingValue(const QVariant &value) {
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble();
    default:
        return std::nullopt;
    }
}

// The text is a single U+FFFC, the object replacement character, with the attachment as its
// attribute. addToken relies on that length of one when it works out its ranges.
platform::AttributedString attachmentString(const std::shared_ptr<platform::TextAttachment> &attachment) {
    return platform::AttributedString(QString(QChar(0xFFFC)),
                                      {{names::attachment, platform::identityValue(attachment)}});
}

// Deletes every occurrence of `text` from `in`, keeping the other characters' attributes.
void deleteOccurrences(MutableAttributedString &in, const QString &text) {
    // An empty search text is found at every index and deleting it shortens nothing, so the loop
    // below would never end.
    if (text.isEmpty())
        return;
    qsizetype found = in.string().indexOf(text);
    while (found >= 0) {
        in.deleteCharacters(Range(found, text.size()));
        // The search resumes at the same index because the rest of the text has just moved there.
        // Taking "--" out of "--a--" finds index 0, leaves "a--", then finds index 1 and leaves
        // "a".
        found = in.string().indexOf(text, found);
    }
}

// Whether a paragraph is written in a right-to-left language: its first
// letter is Hebrew or Arabic (which Persian is written in).
bool isRightToLeft(const QString &text) {
    // Digits, spaces and punctuation are passed over, so a paragraph that opens with "1. " is
    // judged by the word behind it. The first letter settles the answer even if other scripts
    // follow, and a text without letters counts as left-to-right.
    for (qsizetype index = 0; index < text.size(); ++index) {
        // Letters outside the 16-bit range take two code units and have to be joined before they
        // are classified. If such a pair is no letter, the next turn sees its low half alone,
        // which is no letter either and is skipped.
        const char32_t character = text.at(index).isHighSurrogate() && index + 1 < text.size()
                                       ? QChar::surrogateToUcs4(text.at(index), text.at(index + 1))
                                       : text.at(index).unicode();
        if (!QChar::isLetter(character))
            continue;
        const QChar::Script script = QChar::script(character);
        return script == QChar::Script_Hebrew || script == QChar::Script_Arabic;
    }
    return false;
}

} // namespace

void ScreenSectionStyleSheet::applyVisualAttributes(MutableAttributedString &to, InlineStyle forStyle, Range in) {
    for (const orvex::StringAttribute &attribute : visualAttributes(forStyle))
        to.addAttribute(attribute.key(), attribute.value(), in);
    // The traits come last so that they build on whatever font the range has by then, including
    // one the loop may just have set.
    addFontTraits(to, forStyle, in);
}

// Attributes are removed by key, whatever value they hold by now. The traits that addFontTraits
// merged into a font are not taken out again unless the sheet lists the font key among its visual
// attributes.
void ScreenSectionStyleSheet::removeVisualAttributes(MutableAttributedString &from, InlineStyle forStyle, Range in) {
    for (const orvex::StringAttribute &attribute : visualAttributes(forStyle))
        from.removeAttribute(attribute.key(), in);
}

void ScreenSectionStyleSheet::removeVisualAttributes(MutableAttributedString &from) {
    const Range whole = from.wholeRange();
    from.removeAttribute(names::font, whole);
    from.removeAttribute(names::foregroundColor, whole);
    from.removeAttribute(names::backgroundColor, whole);
}

// Each run keeps its own font as the base for the added trait, so a range that mixes sizes or
// families still does so afterwards. Runs without a font are left without one.
void ScreenSectionStyleSheet::addFontTraits(MutableAttributedString &to, InlineStyle forStyle, Range in) {
    // The runs are gathered first and changed afterwards, so the attributes are not altered while
    // they are being enumerated.
    QList<std::pair<Range, platform::Font>> fonts;
    to.enumerateAttribute(names::font, in, {}, [&](const QVariant &value, Range run, bool &) {
        // The exact type is required as well as convertibility, because a QVariant can also report
        // that a value of another type converts.
        if (value.canConvert<platform::Font>() && value.typeId() == qMetaTypeId<platform::Font>())
            fonts.append({run, value.value<platform::Font>()});
    });
    for (const auto &[run, runFont] : fonts)
        to.addAttribute(names::font, QVariant::fromValue(font(forStyle, runFont)), run);
}

void ScreenSectionStyleSheet::repairInlineStylesAttributes(MutableAttributedString &in, Range range) {
    QList<std::pair<Range, QList<InlineStyle>>> repairs;
    // The threshold is this sheet's own superscript offset, so what counts as raised or lowered
    // text depends on the metrics in force when the repair runs.
    const double offset = superScriptBaselineOffset();
    in.enumerateAttributes(range, {}, [&](const platform::Attributes &attributes, Range run, bool &) {
        QList<InlineStyle> styles;
        const QVariant fontValue = attributes.value(names::font);
        if (fontValue.typeId() == qMetaTypeId<platform::Font>()) {
            // Any family's bold and italic faces: text brought in from
            // elsewhere is set in its own fonts, and its emphasis is kept
            // when the note's font takes their place.
            const platform::Font runFont = fontValue.value<platform::Font>();
            if (isBoldFace(runFont))
                styles.append(InlineStyle::bold);
            if (isItalicFace(runFont))
                styles.append(InlineStyle::italic);
        }
        if (isIntegerOne(attributes.value(names::underlineStyle)))
            styles.append(InlineStyle::underline);
        if (isIntegerOne(attributes.value(names::strikethroughStyle)))
            styles.append(InlineStyle::strikethrough);
        if (const std::optional<double> baseline = floatingValue(attributes.value(names::baselineOffset))) {
            // Offsets nearer to the baseline than the threshold mark nothing. With a threshold of
            // 5, a run at 5 is superscript, one at -5 is subscript and one at 3 is neither.
            if (*baseline <= -offset)
                styles.append(InlineStyle::subscriptStyle);
            else if (*baseline >= offset)
                styles.append(InlineStyle::superscript);
        }
        if (!styles.isEmpty())
            repairs.append({run, styles});
    });
    // Only adds markers and never clears one, so inline styles already recorded on the text
    // survive. One run can receive several, such as bold and underline together.
    for (const auto &[run, styles] : repairs) {
        for (const InlineStyle style : styles)
            in.addAttribute(rawValue(style), true, run);
    }
}

void ScreenSectionStyleSheet::addToken(MutableAttributedString &to, const std::shared_ptr<TextToken> &token,
                                       Range range) {
    const qsizetype location = range.location;
    const qsizetype length = range.length;
    // Read before anything is inserted, while the index still points at the token's first
    // character. A token at the very end of the text has no character there and starts with no
    // attributes.
    const platform::Attributes before = location < to.length() ? to.attributes(location) : platform::Attributes();
    // The trailing cap goes in first because inserting the leading one would move the end by one.
    // For a range at 4 of length 3, the caps are inserted at 7 and then at 4, the text moves to 5
    // to 7, and the whole token covers 4 to 8.
    to.insert(attachmentString(token->trailingTextAttachment()), location + length);
    to.insert(attachmentString(token->leadingTextAttachment()), location);
    const Range whole(location, length + 2);
    // The surrounding attributes go on first, which gives the caps the look of the text around
    // them; the token's own attributes then replace any that share a key.
    to.addAttributes(before, whole);
    // Length plus one covers the leading cap and the text but leaves out the trailing cap: 4 to 7
    // in the example above.
    to.addAttributes(token->textAttributes(), Range(location, length + 1));
    to.addAttribute(token->tokenizedAttribute().key(), token->tokenizedAttribute().value(), whole);
    // This marker must span both caps, since removeTokens finds a token by it and looks for
    // attachments only inside the marked run.
    to.addAttribute(TextToken::attributeName(), platform::identityValue(token), whole);
}

void ScreenSectionStyleSheet::removeTokens(MutableAttributedString &from) {
    QList<Range> tokens;
    from.enumerateAttribute(TextToken::attributeName(), from.wholeRange(), {}, [&](const QVariant &value, Range run, bool &) {
        // Stretches between tokens may be reported too, with an invalid value, and must not be
        // taken for tokens.
        if (value.isValid())
            tokens.append(run);
    });
    // From the last token to the first, so the ranges found stay valid.
    for (auto token = tokens.crbegin(); token != tokens.crend(); ++token) {
        // The marker is cleared while the range still has its full length; the deletions below
        // shorten the text.
        from.removeAttribute(TextToken::attributeName(), *token);
        // Going backwards keeps the lower indexes valid after each deletion. Every character with
        // an attachment goes, while the token's text stays: a token covering 4 to 8 loses 8 and 4,
        // and its three letters end up at 4 to 6.
        for (qsizetype index = token->end() - 1; index >= token->location; --index) {
            if (from.attribute(attachmentAttributeKey(), index).isValid())
                from.deleteCharacters(Range(index, 1));
        }
    }
}

// Has to stay the same character that attachmentString writes, as does the trailing one below.
char16_t ScreenSectionStyleSheet::leadingTokenAttachmentCharacter() const {
    return 0xFFFC;
}

char16_t ScreenSectionStyleSheet::trailingTokenAttachmentCharacter() const {
    return 0xFFFC;
}

QString ScreenSectionStyleSheet::attachmentAttributeKey() const {
    return names::attachment;
}

void ScreenSectionStyleSheet::removeSymbol(InlineMetadata::StandardTag representing, MutableAttributedString &from,
                                           Range in) {
    const platform::AttributedString symbolText = symbol(representing);
    // The edits are made on a copy of the range and put back in one replacement, so the searches
    // can't reach text outside it. The text may be shorter afterwards, and the caller's range then
    // no longer fits.
    MutableAttributedString copy(from.attributedSubstring(in));
    deleteOccurrences(copy, rawValue(representing));
    // A symbol without text is skipped by the guard in deleteOccurrences.
    deleteOccurrences(copy, symbolText.string());
    // Clears the attachment key from whatever remains in the range, whether or not it belonged to
    // this tag.
    copy.removeAttribute(names::attachment, copy.wholeRange());
    from.replaceCharacters(in, copy);
}

platform::AttributedString ScreenSectionStyleSheet::attributedString(const platform::Image &with) {
    const std::optional<QByteArray> png = with.pngData();
    // A picture that can't be encoded gives an empty string, not an attachment character with
    // nothing behind it.
    if (!png)
        return {};
    auto attachment = std::make_shared<platform::TextAttachment>();
    attachment->setContents(*png);
    attachment->setFileType(QStringLiteral("public.png"));
    return attachmentString(attachment);
}

QList<orvex::StringAttribute> ScreenSectionStyleSheet::sectionTitleAttributes() const {
    return {{names::font, QVariant::fromValue(platform::Font(noteFontFamily(), 19))},
            {names::foregroundColor, QVariant::fromValue(platform::Color::black())}};
}

QList<orvex::StringAttribute> ScreenSectionStyleSheet::sectionDateAttributes() const {
    // The platform's grey of disabled control text: black at a quarter.
    return {{names::font, QVariant::fromValue(platform::Font(noteFontFamily(), 12))},
            {names::foregroundColor, QVariant::fromValue(platform::Color::withWhite(0, 0.25))}};
}

QString ScreenSectionStyleSheet::noteFontFamily() {
    return QStringLiteral("Lato");
}

// The same two yellows as in Theme::sectionListItemSearchMatchColor, so a change here needs one
// there for both to keep matching.
platform::Color ScreenSectionStyleSheet::searchMatchBackgroundColor(bool selected) {
    return selected ? platform::Color::deviceRGB(1, 0.91, 0.05) : platform::Color::deviceRGB(1, 0.98, 0.66);
}

platform::Color ScreenSectionStyleSheet::searchMatchTextColor() {
    return platform::Color::withWhite(0.15);
}

// The text colour is set together with the background because the yellows are fixed: light text
// from a dark style sheet would be hard to read on them.
void ScreenSectionStyleSheet::addSearchMatchHighlight(MutableAttributedString &to, Range in, bool selected) {
    to.addAttribute(names::backgroundColor, QVariant::fromValue(searchMatchBackgroundColor(selected)), in);
    to.addAttribute(names::foregroundColor, QVariant::fromValue(searchMatchTextColor()), in);
}

void ScreenSectionStyleSheet::removeSearchMatchHighlights(MutableAttributedString &from) {
    from.removeAttribute(names::backgroundColor, from.wholeRange());
}

// Works by runs of the paragraph style attribute, and the first letter of a run decides for all of
// it. Only the alignment changes; the other paragraph settings are carried over from the run's own
// style.
void ScreenSectionStyleSheet::alignParagraphsAccordingToLanguageDirection(MutableAttributedString &text) {
    QList<std::pair<Range, platform::TextParagraphStyle>> aligned;
    const QString string = text.string();
    text.enumerateAttribute(names::paragraphStyle, text.wholeRange(), {}, [&](const QVariant &value, Range run, bool &) {
        // Text without a paragraph style is not given one. A value of some other type is replaced
        // by the default style with the alignment set.
        if (!value.isValid())
            return;
        platform::TextParagraphStyle paragraph = value.canConvert<platform::TextParagraphStyle>()
                                                     ? value.value<platform::TextParagraphStyle>()
                                                     : platform::TextParagraphStyle::defaultParagraphStyle();
        paragraph.alignment = isRightToLeft(string.mid(run.location, run.length)) ? platform::TextAlignment::right
                                                                                   : platform::TextAlignment::left;
        aligned.append({run, paragraph});
    });
    for (const auto &[run, paragraph] : aligned)
        text.addAttribute(names::paragraphStyle, QVariant::fromValue(paragraph), run);
}

} // namespace ondrix
