/*
 * Reads paragraph identifiers from view text, decides whether a stretch of it can be handled apart
 * from the rest, and gives texts a line feed ending stripped of chosen attributes. The widget
 * check uses the identifier lookup, and the normalising of terminators uses the last scalar to
 * learn how many code units to replace. Apart from one cached key there is no shared state.
 */
#include "TextTransformation/Sections/SectionViewText.h"

#include "Models/InlineMetadata.h"
#include "OrvexFoundation/Core/AttributeCorrespondence.h"
#include "OrvexFoundation/Text/AttributedStringUtilities.h"
#include "Platform/Values/AttributedString.h"
#include "Platform/Text/StringUtilities.h"
#include "TextTransformation/Widgets/TextViewWidgetModel.h"

namespace ondrix::viewtext {

using platform::Range;

const QString &paragraphIdentifierKey() {
    static const QString key = orvex::attributedStringKey(InlineMetadata::AttributeKey::paragraphIdentifier);
    return key;
}

std::optional<QString> identifierIn(const platform::AttributedString &text, Range range) {
    const std::optional<orvex::AttributeMatch> match = orvex::firstMatch(text, paragraphIdentifierKey(), range);
    // Only the first match counts: if its value is not a string, later runs are not tried.
    if (!match || match->value.typeId() != QMetaType::QString)
        return std::nullopt;
    return match->value.toString();
}

bool objectsLeaveWindowAlone(const platform::AttributedString &view, Range around, const QSet<QString> &reported) {
    const QString &string = view.string();
    constexpr QChar object(0xFFFC);
    // One vectorised search over the view, then a look at each object it
    // finds: a note holds few of them.
    qsizetype at = string.indexOf(object);
    if (at < 0)
        return true;
    // The guarded span grows by one paragraph on each side. In "ab\ncd\nef" with `around` at 3 to
    // 6, the positions 2 and 6 pull in their paragraphs, giving 0 to 8.
    qsizetype guardedFrom = around.location;
    qsizetype guardedTo = around.end();
    if (around.location > 0)
        guardedFrom = platform::paragraphRange(string, Range(around.location - 1, 0)).location;
    if (around.end() < string.size())
        guardedTo = platform::paragraphRange(string, Range(around.end(), 0)).end();
    for (; at >= 0; at = string.indexOf(object, at + 1)) {
        if (at >= guardedFrom && at < guardedTo)
            return false;
        if (!reported.isEmpty() && (view.attribute(WidgetAttributeName::widgetData, at).isValid() ||
                                    view.attribute(WidgetAttributeName::widgetType, at).isValid())) {
            const std::optional<QString> widget = identifierIn(view, Range(at, 1));
            // A widget without an identifier cannot be matched against `reported`, so it counts as
            // edited.
            if (!widget || reported.contains(*widget))
                return false;
        }
    }
    return true;
}

char32_t lastScalar(const QString &string) {
    const qsizetype length = string.size();
    if (length == 0)
        return 0;
    const QChar last = string.at(length - 1);
    if (last.isLowSurrogate() && length >= 2 && string.at(length - 2).isHighSurrogate())
        return QChar::surrogateToUcs4(string.at(length - 2), last);
    return last.unicode();
}

void normalizeTerminator(platform::MutableAttributedString &text, const QSet<char32_t> &newParagraphCharacters,
                         const QList<QString> &terminatorKeys) {
    if (text.isEmpty())
        return;
    const char32_t last = lastScalar(text.string());
    if (!newParagraphCharacters.contains(last))
        return;
    // Scalars above 0xFFFF take two UTF-16 units. After the replacement the line feed sits at
    // `end` for either width, so one unit is enough below.
    const qsizetype width = last > 0xFFFF ? 2 : 1;
    const qsizetype end = text.length() - width;
    if (last != U'\n')
        text.replaceCharacters(Range(end, width), QStringLiteral("\n"));
    for (const QString &key : terminatorKeys)
        text.removeAttribute(key, Range(end, 1));
}

void appendTerminator(platform::MutableAttributedString &text, const QList<QString> &terminatorKeys) {
    // Taken before the insertion, this is the index of the new line feed.
    const qsizetype end = text.length();
    text.replaceCharacters(Range(end, 0), QStringLiteral("\n"));
    for (const QString &key : terminatorKeys)
        text.removeAttribute(key, Range(end, 1));
}

} // namespace ondrix::viewtext
