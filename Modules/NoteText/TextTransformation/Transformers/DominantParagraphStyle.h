#pragma once
#include "OndrixNoteTextExport.h"
#include <QString>
#include <QVariant>
#include <optional>
#include "Platform/Core/Range.h"
#include "Models/ParagraphStyle.h"

namespace platform {
class AttributedString;
}

namespace ondrix {

/// A paragraph-style attribute found in text: its name, run and value.
struct ONDRIX_NOTE_TEXT_EXPORT ParagraphStyleAttributeMatch {
    QString key;
    platform::Range range;
    QVariant value;
};

/// The paragraph-style attribute of the first run, in text order, that
/// carries one (names tried in the order heading, list, checklist, body,
/// preformatted), runs with decorative metadata (list markers, the
/// insertion-point placeholder) skipped when asked. Runs are not weighed:
/// the first style in text order is the paragraph's.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT std::optional<ParagraphStyleAttributeMatch> dominantParagraphStyleAttribute(
    const platform::AttributedString &text, std::optional<platform::Range> in, bool ignoringDecorativeKeys);
/// That attribute read as a style.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT std::optional<ParagraphStyle> dominantParagraphStyle(const platform::AttributedString &text,
                                                                   std::optional<platform::Range> in,
                                                                   bool ignoringDecorativeKeys);

} // namespace ondrix
