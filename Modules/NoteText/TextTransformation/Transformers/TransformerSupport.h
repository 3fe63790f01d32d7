#pragma once
#include "OndrixNoteTextExport.h"
// Helpers the transformers of note text share; not part of the framework's API.
#include <QList>
#include <QString>
#include <optional>
#include "Models/InlineMetadata.h"
#include "Platform/Core/Range.h"
#include "Platform/Text/RegularExpression.h"

namespace platform {
class AttributedString;
class MutableAttributedString;
class TextCheckingResult;
} // namespace platform

namespace ondrix::detail {

/// The attribute name of a metadata key.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT QString metadataKey(InlineMetadata::AttributeKey key);
/// Whether any of the keys occurs on some character of the range.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT bool anyKeyOccurs(const platform::AttributedString &text, platform::Range range,
                                const QList<QString> &keys);
/// Whether any of the keys occurs anywhere in the text.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT bool anyKeyOccurs(const platform::AttributedString &text, const QList<QString> &keys);
/// The expression for a pattern of the system's own, compiled with the
/// comments-and-white-space option (and any further options) once per
/// process. A pattern that does not compile is a programming error.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT platform::RegularExpression markupExpression(
    const QString &pattern, platform::RegularExpression::Options further = {});
/// The text of a group of a match; none when the group took no part.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT std::optional<QString> groupText(const platform::TextCheckingResult &match, qsizetype group,
                                               const QString &in);
/// The insertion-point placeholder text, "ONDRIX-INSERTION-POINT".
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT const QString &insertionPointPlaceholderText();
/// The text with every occurrence of the placeholder text removed.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT QString withoutPlaceholder(const QString &text);
/// The attributes at a location without the listed keys; empty outside the text.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT QVariantMap attributesWithout(const platform::AttributedString &text, qsizetype at,
                                            const QList<QString> &keys);

} // namespace ondrix::detail
