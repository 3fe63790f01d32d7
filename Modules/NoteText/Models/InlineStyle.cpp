/*
 * Maps character styles to Boolean attributes named after them and back, for single attributes and
 * for whole dictionaries. The switch in rawValue is the one source of the names. The list in
 * allKeys drives the reverse lookup, extraction and overriding, so a style left out of that list
 * could be written but not read back.
 */
#include "Models/InlineStyle.h"

#include "OrvexFoundation/Core/RawRepresentable.h"

namespace ondrix {

QString rawValue(InlineStyle style) {
    switch (style) {
    case InlineStyle::none: return QStringLiteral("none");
    case InlineStyle::bold: return QStringLiteral("bold");
    case InlineStyle::italic: return QStringLiteral("italic");
    case InlineStyle::fixedWidth: return QStringLiteral("fixedWidth");
    case InlineStyle::subscriptStyle: return QStringLiteral("subscriptStyle");
    case InlineStyle::superscript: return QStringLiteral("superscript");
    case InlineStyle::strikethrough: return QStringLiteral("strikethrough");
    case InlineStyle::underline: return QStringLiteral("underline");
    }
    return {};
}

// The `ondrix::` prefix is needed because the parameter hides the function of the same name.
// Matching is exact: "bold" is found, "Bold" gives none.
std::optional<InlineStyle> fromRawValue(std::type_identity<InlineStyle>, const QString &rawValue) {
    for (const InlineStyle style : InlineStyles::allKeys()) {
        if (ondrix::rawValue(style) == rawValue)
            return style;
    }
    return std::nullopt;
}

namespace InlineStyles {

const QList<InlineStyle> &allKeys() {
    static const QList<InlineStyle> keys{InlineStyle::none,           InlineStyle::bold,
                                         InlineStyle::italic,         InlineStyle::fixedWidth,
                                         InlineStyle::subscriptStyle, InlineStyle::superscript,
                                         InlineStyle::strikethrough,  InlineStyle::underline};
    return keys;
}

const QList<QString> &allAttributeNames() {
    static const QList<QString> names = [] {
        QList<QString> list;
        for (const InlineStyle style : allKeys())
            list.append(rawValue(style));
        return list;
    }();
    return names;
}

orvex::StringAttribute stringAttributeValue(InlineStyle style) {
    return orvex::StringAttribute(rawValue(style), true);
}

std::optional<InlineStyle> withStringAttributeValue(const orvex::StringAttribute &attribute) {
    return fromRawValue(std::type_identity<InlineStyle>{}, attribute.key());
}

// `none` is tested like the other styles, so it is in the result only if an attribute named "none"
// exists; a dictionary without styles gives an empty set.
QSet<InlineStyle> extractAttributes(const QVariantMap &attributes) {
    QSet<InlineStyle> styles;
    for (const InlineStyle style : allKeys()) {
        if (attributes.contains(rawValue(style)))
            styles.insert(style);
    }
    return styles;
}

QVariantMap attributesAfterAdding(const QSet<InlineStyle> &inlineStyles, const QVariantMap &toExistingAttributes) {
    QVariantMap attributes = toExistingAttributes;
    for (const InlineStyle style : inlineStyles)
        attributes.insert(rawValue(style), true);
    return attributes;
}

// With entries for bold and italic and a set of bold and underline, bold stays, italic goes and
// underline is not added. The loop walks the styles rather than the dictionary, so removing an
// entry disturbs no iterator.
QVariantMap overriden(const QVariantMap &attributes, const QSet<InlineStyle> &with) {
    QVariantMap result = attributes;
    for (const InlineStyle style : allKeys()) {
        const QString name = rawValue(style);
        if (!result.contains(name))
            continue;
        if (with.contains(style))
            result.insert(name, true);
        else
            result.remove(name);
    }
    return result;
}

// Both directions have to be listed, since the lookup goes by the given style alone; an empty set
// means there is nothing to switch off.
QSet<InlineStyle> mutuallyExclusiveInlineStyles(InlineStyle style) {
    switch (style) {
    case InlineStyle::subscriptStyle: return {InlineStyle::superscript};
    case InlineStyle::superscript: return {InlineStyle::subscriptStyle};
    default: return {};
    }
}

} // namespace InlineStyles

} // namespace ondrix
