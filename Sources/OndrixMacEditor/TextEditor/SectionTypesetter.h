#pragma once
#include "OndrixMacEditorExport.h"
#include <QString>
#include <QtGlobal>

namespace platform {
class AttributedString;
} // namespace platform

namespace ondrix {

/// The line-breaking rule of note text: a line never breaks inside a token
/// (a tag, a person, an inline attachment), so a token is read at a glance.
class ONDRIX_MAC_EDITOR_EXPORT SectionTypesetter {
public:
    /// Whether a line may break by word before the character at `index`:
    /// always at the start, never between two token characters, otherwise as
    /// the text's own break rules say (answered true here; the layout engine
    /// applies its rules wherever this allows a break).
    [[nodiscard]] static bool shouldBreakLineByWord(const platform::AttributedString &text, qsizetype beforeCharacterAt);

    /// The text the layout engine sets for `text`: the same length, with the
    /// spaces and hyphens inside tokens replaced by their no-break forms
    /// (U+00A0, U+2011), which keeps the engine from breaking there.
    [[nodiscard]] static QString unbreakableTokenText(const platform::AttributedString &text);
    /// Whether a character of laid-out text stands for `modelCharacter`.
    [[nodiscard]] static bool laidOutCharacterMatches(QChar laidOut, QChar modelCharacter);
};

} // namespace ondrix
