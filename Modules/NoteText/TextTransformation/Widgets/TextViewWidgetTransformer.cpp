/*
 * Swaps stored inline metadata for widget characters on the way to the editor, and turns each
 * widget back into a space carrying metadata on the way to the note. The base runs both passes; a
 * subclass supplies the metadata key, the widget type and the two conversions, model and
 * attributes. Typed markup is made into widgets first, so the same pass then stores it. Positions
 * are collected before the text is edited and worked through from its end, because a replacement
 * can change the length.
 */
#include "TextTransformation/Widgets/TextViewWidgetTransformer.h"

#include <QSet>
#include <algorithm>
#include "Models/DocumentPart.h"
#include "OrvexFoundation/Core/FatalError.h"
#include "OrvexFoundation/Core/StringAttribute.h"
#include "OrvexFoundation/Text/AttributedStringUtilities.h"
#include "Platform/Values/AttributedString.h"
#include "Platform/Text/TextCheckingResult.h"
#include "Platform/TextStyles/TextAttachment.h"
#include "Platform/TextStyles/TextAttributeName.h"
#include "Models/InlineMetadataText.h"
#include "TextTransformation/StyleSheets/SectionStyleSheet.h"
#include "TextTransformation/Transformers/TransformerSupport.h"

namespace ondrix {

using platform::Range;

namespace {

const QList<QString> &widgetAttributeNames() {
    static const QList<QString> names{WidgetAttributeName::widgetType, WidgetAttributeName::widgetData,
                                      WidgetAttributeName::widgetIdentifier};
    return names;
}

} // namespace

InlineMetadata::AttributeKey TextViewWidgetTransformer::metadataAttributeKey() const {
    orvex::fatalError(QStringLiteral("metadataAttributeKey must be overridden"));
}

TextViewWidgetType TextViewWidgetTransformer::widgetType() const {
    orvex::fatalError(QStringLiteral("widgetType must be overridden"));
}

std::unique_ptr<TextViewWidgetModel> TextViewWidgetTransformer::model(const QVariantMap &) const {
    orvex::fatalError(QStringLiteral("model(fromAttributes:) must be overridden"));
}

QVariantMap TextViewWidgetTransformer::attributes(const QByteArray &) const {
    orvex::fatalError(QStringLiteral("attributes(from:) must be overridden"));
}

// The result of model is dereferenced without a check, so an override must return an object.
platform::MutableAttributedString TextViewWidgetTransformer::widgetAttributedString(
    const QVariantMap &fromAttributes) const {
    return ondrix::widgetAttributedString(widgetType(), *model(fromAttributes));
}

void TextViewWidgetTransformer::transformToView(platform::MutableAttributedString &text, const ParagraphStyle &,
                                                std::span<const Paragraph>) {
    QList<Range> runs;
    enumerateInlineMetadata(text, metadataAttributeKey(), std::nullopt,
                            [&](Range range, const InlineMetadata &) { runs.append(range); });
    const QString key = detail::metadataKey(metadataAttributeKey());
    // Runs at 2 with length 3 and at 9 with length 1 show why the order is reversed: folding the
    // first one first would move the second to 7 while the list still says 9.
    for (auto it = runs.crbegin(); it != runs.crend(); ++it) {
        // The attributes come from the first character of the run. An old attachment is left out
        // because addAttributes below would put it over the widget's new one.
        QVariantMap attributes = detail::attributesWithout(text, it->location, {platform::TextAttributeName::attachment});
        const platform::MutableAttributedString widget = widgetAttributedString(attributes);
        text.replaceCharacters(*it, widget);
        // The metadata key goes only after the widget is built, since model may read the
        // identifier from it. From here on the widget data carries the identity, and attributes
        // brings the metadata back in transformFromView.
        attributes.remove(key);
        text.addAttributes(attributes, Range(it->location, widget.length()));
    }
}

void TextViewWidgetTransformer::transformFromView(platform::MutableAttributedString &text, ParagraphStyle &) {
    replaceMarkdownMatches(text);
    enumerateWidgets(widgetType(), text, [&](const QByteArray &data, qsizetype location) {
        const Range character(location, 1);
        // The metadata is set before the character becomes a space, as the replacement is a plain
        // string with no attributes of its own. One character replaces one, so other locations
        // stay valid.
        text.addAttributes(attributes(data), character);
        for (const QString &name : widgetAttributeNames())
            text.removeAttribute(name, character);
        text.removeAttribute(platform::TextAttributeName::attachment, character);
        text.replaceCharacters(character, QStringLiteral(" "));
    });
}

void TextViewWidgetTransformer::setMarkup(const QString &pattern, platform::RegularExpression::Options options,
                                          QStringView characters) {
    // A kept expression would win over the new pattern in markdownRegularExpression, so it is
    // dropped. The characters are a promise: a match must hold at least one of them, or
    // replaceMarkdownMatches returns before it looks. An empty list therefore turns a non-empty
    // pattern off.
    m_markdownRegularExpression.reset();
    m_markupPattern = pattern;
    m_markupOptions = options;
    m_markupCharacters = characters.toString();
}

std::optional<platform::RegularExpression> TextViewWidgetTransformer::markdownRegularExpression() const {
    if (m_markdownRegularExpression || m_markupPattern.isEmpty())
        return m_markdownRegularExpression;
    return detail::markupExpression(m_markupPattern, m_markupOptions);
}

void TextViewWidgetTransformer::replaceMarkdownMatches(platform::MutableAttributedString &in) {
    const QString plain = in.string();
    if (!m_markupPattern.isEmpty() &&
        std::none_of(m_markupCharacters.cbegin(), m_markupCharacters.cend(),
                     [&](QChar character) { return plain.contains(character); }))
        return;
    const std::optional<platform::RegularExpression> expression = markdownRegularExpression();
    if (!expression)
        return;
    QList<Range> kept;
    for (const platform::TextCheckingResult &match : expression->matches(plain)) {
        if (markdownMayBeConvertedIn(in, match.range()))
            kept.append(match.range());
    }
    for (auto it = kept.crbegin(); it != kept.crend(); ++it) {
        if (!noBlockingAttributeIn(in, *it))
            continue;
        in.replaceCharacters(*it, widgetAttributedString({}));
    }
}

void enumerateWidgets(TextViewWidgetType ofType, platform::MutableAttributedString &in,
                      const std::function<void(const QByteArray &data, qsizetype location)> &handler) {
    struct Run {
        QVariant value;
        Range range;
    };
    QList<Run> runs;
    orvex::enumerate(in, WidgetAttributeName::widgetData, std::nullopt, {},
                     [&](const QVariant &value, Range range, bool &) { runs.append({value, range}); });
    QSet<QByteArray> handled;
    // Widgets found in text order; each is handled from the end of the text
    // backwards so that replacing one character moves no later widget.
    struct Found {
        QByteArray data;
        qsizetype location;
    };
    QList<Found> found;
    for (const Run &run : runs) {
        const QVariant type = in.attribute(WidgetAttributeName::widgetType, run.range.location);
        if (type.typeId() != QMetaType::QString)
            continue;
        const std::optional<TextViewWidgetType> runType =
            fromRawValue(std::type_identity<TextViewWidgetType>{}, type.toString());
        // Widgets of another type keep their attributes, so a pass for that type can still find
        // them.
        if (!runType || *runType != ofType)
            continue;
        // Data seen before means a copy of a widget: the earliest in the text counts and later
        // ones lose their widget attributes, so the handler does not get the same data twice in a
        // pass.
        if (run.value.typeId() != QMetaType::QByteArray || handled.contains(run.value.toByteArray())) {
            for (const QString &name : widgetAttributeNames())
                in.removeAttribute(name, run.range);
            continue;
        }
        const QByteArray data = run.value.toByteArray();
        handled.insert(data);
        qsizetype location = run.range.location;
        if (platform::textAttachment(in.attribute(platform::TextAttributeName::attachment, location))) {
            found.append({data, location});
            ++location;
        }
        if (location < run.range.end()) {
            for (const QString &name : widgetAttributeNames())
                in.removeAttribute(name, Range(location, 1));
        }
    }
    for (auto it = found.crbegin(); it != found.crend(); ++it)
        handler(it->data, it->location);
}

// With anchorsMatchLines the pattern's ^ and $ apply to each line, so a rule is found between
// other paragraphs and not just when it is the whole text.
HorizontalRuleTransformer::HorizontalRuleTransformer(std::shared_ptr<SectionStyleSheet> sectionStyleSheet)
    : TextViewWidgetTransformer(std::move(sectionStyleSheet)) {
    // Every rule's markup holds a hyphen, an asterisk or an equals sign.
    setMarkup(markdownPattern(), platform::RegularExpression::Option::anchorsMatchLines, u"-*=");
}

const QString &HorizontalRuleTransformer::markdownPattern() {
    // The marks must start the line, with only white space after them: ---- matches, while -- and
    // --- a do not. The last branch is an em dash followed by one hyphen.
    static const QString pattern = QStringLiteral(R"(^(?:\-{3,}|\*{3,}|={3,}|\—\-)\s*$)");
    return pattern;
}

double HorizontalRuleTransformer::ruleHeight() const {
    return metrics(sectionStyleSheet()->textSpacing()).horizontalRuleHeight;
}

std::unique_ptr<TextViewWidgetModel> HorizontalRuleTransformer::model(const QVariantMap &fromAttributes) const {
    const QString key = detail::metadataKey(InlineMetadata::AttributeKey::horizontalRule);
    QString identifier;
    const auto value = fromAttributes.constFind(key);
    if (value != fromAttributes.cend()) {
        const std::optional<InlineMetadata> metadata =
            InlineMetadata::withStringAttributeValue(orvex::StringAttribute(key, *value));
        if (metadata && metadata->horizontalRulePayload())
            identifier = *metadata->horizontalRulePayload();
    }
    // Reusing the stored identifier keeps a rule the same widget each time it is shown; one made
    // from markup has none and gets a new one.
    if (identifier.isEmpty())
        identifier = newRecordIdentifier();
    const platform::Color color = sectionStyleSheet()->horizontalRuleColor();
    // Scales 0 to 1 onto 0 to 255 with rounding: 0.5 gives 128, while 1.2 gives 306 and is cut to
    // 255.
    const auto byte = [](double component) { return qBound(0, int(component * 255.0 + 0.5), 255); };
    // Two padded digits for each component keep the length fixed: red 1, green 0.5 and blue 0.02
    // give #FF8005.
    const QString hex = QStringLiteral("#%1%2%3")
                            .arg(byte(color.red()), 2, 16, QLatin1Char('0'))
                            .arg(byte(color.green()), 2, 16, QLatin1Char('0'))
                            .arg(byte(color.blue()), 2, 16, QLatin1Char('0'))
                            .toUpper();
    return std::make_unique<HorizontalRuleWidgetModel>(identifier, ruleHeight(), hex);
}

QVariantMap HorizontalRuleTransformer::attributes(const QByteArray &fromWidgetData) const {
    const std::optional<HorizontalRuleWidgetModel> rule = HorizontalRuleWidgetModel::withAttributeWidgetData(fromWidgetData);
    // Only the identifier goes back to the note; model takes height and colour from the style
    // sheet again. Data that does not decode still yields a rule, under a new identifier.
    const QString identifier = rule ? rule->widgetIdentifier() : newRecordIdentifier();
    return InlineMetadata::horizontalRule(identifier).stringAttributeValue().dictionaryRepresentation();
}

} // namespace ondrix
