#pragma once
#include <QString>

namespace platform {

// The names of the text system's own display attributes. They begin with
// "NS", the prefix that normalised note text drops, so display styling never
// reaches a stored note and never collides with the system's own attribute
// names (inline metadata, paragraph and inline styles).
namespace TextAttributeName {

/// A `Font`.
inline const QString font = QStringLiteral("NSFont");
/// A `Color` for the glyphs.
inline const QString foregroundColor = QStringLiteral("NSColor");
/// A `Color` behind the glyphs.
inline const QString backgroundColor = QStringLiteral("NSBackgroundColor");
/// A `TextParagraphStyle`.
inline const QString paragraphStyle = QStringLiteral("NSParagraphStyle");
/// A double: points above (positive) or below the baseline.
inline const QString baselineOffset = QStringLiteral("NSBaselineOffset");
/// An integer `UnderlineStyle` value.
inline const QString strikethroughStyle = QStringLiteral("NSStrikethrough");
/// An integer `UnderlineStyle` value.
inline const QString underlineStyle = QStringLiteral("NSUnderline");
/// An integer: 1 superscript, -1 subscript.
inline const QString superscript = QStringLiteral("NSSuperScript");
/// A link: a URL string or a QUrl.
inline const QString link = QStringLiteral("NSLink");
/// A `TextAttachment` (an identity value) on an attachment character.
inline const QString attachment = QStringLiteral("NSAttachment");
/// A text shown when the pointer rests on the run.
inline const QString toolTip = QStringLiteral("NSToolTip");
/// The font a run had before a fallback font replaced it.
inline const QString originalFont = QStringLiteral("NSOriginalFont");

} // namespace TextAttributeName

/// The integer values of the underline and strikethrough attributes.
enum class UnderlineStyle : int { none = 0, single = 1, thick = 2, double_ = 9 };

} // namespace platform
