#pragma once
#include "OndrixNoteTextExport.h"
#include <QList>
#include <QSet>
#include <QString>
#include <QVariantMap>
#include <optional>
#include <type_traits>
#include "OrvexFoundation/Core/StringAttribute.h"

namespace ondrix {

/// A character style of note text. Each style is an attribute of its own,
/// named after the case, whose value is the Boolean true; a run may carry any
/// combination, except that subscript and superscript exclude each other.
/// Only the attribute's presence counts: a "bold" attribute holding false
/// still reads as bold.
enum class InlineStyle { none, bold, italic, fixedWidth, subscriptStyle, superscript, strikethrough, underline };

[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT QString rawValue(InlineStyle style);
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT std::optional<InlineStyle> fromRawValue(std::type_identity<InlineStyle>, const QString &rawValue);
[[nodiscard]] inline size_t qHash(InlineStyle style, size_t seed = 0) {
    return ::qHash(int(style), seed);
}

namespace InlineStyles {

/// All eight styles, `none` included, in declaration order.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT const QList<InlineStyle> &allKeys();
/// The attribute names of `allKeys()`.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT const QList<QString> &allAttributeNames();

[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT orvex::StringAttribute stringAttributeValue(InlineStyle style);
/// The style whose attribute the attribute names; its value is not looked at.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT std::optional<InlineStyle> withStringAttributeValue(const orvex::StringAttribute &attribute);

/// The styles whose attributes the dictionary holds (values not looked at).
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT QSet<InlineStyle> extractAttributes(const QVariantMap &attributes);
/// A copy with the attribute of every style of the set set to true; nothing
/// is removed (exclusions are the caller's business).
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT QVariantMap attributesAfterAdding(const QSet<InlineStyle> &inlineStyles,
                                                const QVariantMap &toExistingAttributes);
/// The dictionary where each inline-style entry stays (as true) when its
/// style is in the set and goes when it is not; styles of the set that have
/// no entry are not added; other entries stay as they are.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT QVariantMap overriden(const QVariantMap &attributes, const QSet<InlineStyle> &with);
/// The styles a style switches off: superscript and subscript exclude each other.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT QSet<InlineStyle> mutuallyExclusiveInlineStyles(InlineStyle style);

} // namespace InlineStyles

} // namespace ondrix
