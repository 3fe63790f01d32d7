#pragma once
#include "OndrixPlatformExport.h"
#include <QList>
#include <QMetaType>
#include <QString>

namespace platform {

enum class TextAlignment : int { left = 0, right = 1, center = 2, justified = 3, natural = 4 };

/// A tab stop: its location in points from the line's leading edge.
struct ONDRIX_PLATFORM_EXPORT TextTab {
    TextAlignment alignment = TextAlignment::natural;
    double location = 0;
    friend bool operator==(const TextTab &, const TextTab &) = default;
};

/// The display attributes of a paragraph of text: spacing, indents and tab
/// stops, in points. A plain value; the default value is the platform's
/// default paragraph style.
struct ONDRIX_PLATFORM_EXPORT TextParagraphStyle {
    double lineSpacing = 0;
    double paragraphSpacing = 0;
    double paragraphSpacingBefore = 0;
    double headIndent = 0;
    double firstLineHeadIndent = 0;
    /// Negative: measured from the trailing edge.
    double tailIndent = 0;
    double minimumLineHeight = 0;
    double maximumLineHeight = 0;
    TextAlignment alignment = TextAlignment::natural;
    QList<TextTab> tabStops;
    double defaultTabInterval = 0;

    static TextParagraphStyle defaultParagraphStyle() { return {}; }

    [[nodiscard]] QString description() const;

    friend bool operator==(const TextParagraphStyle &, const TextParagraphStyle &) = default;
};

} // namespace platform

Q_DECLARE_METATYPE(platform::TextParagraphStyle)
