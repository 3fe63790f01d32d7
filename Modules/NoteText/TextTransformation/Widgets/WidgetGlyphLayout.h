#pragma once
#include "OndrixNoteTextExport.h"
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include "Platform/Core/Range.h"

namespace ondrix {

/// The glyphs of a widget-hosting text view as the widget layout manager
/// reads them. Coordinates are those of the text container, y growing
/// downwards; a glyph's location is its baseline origin within its line
/// fragment.
class ONDRIX_NOTE_TEXT_EXPORT WidgetGlyphLayout {
public:
    virtual ~WidgetGlyphLayout();
    /// The glyphs that show the characters; not found when they are not laid out.
    [[nodiscard]] virtual platform::Range glyphRange(platform::Range forCharacterRange) const = 0;
    /// The size the text system reserved for an attachment glyph; empty for
    /// any other glyph.
    [[nodiscard]] virtual QSizeF attachmentSize(qsizetype forGlyphAt) const = 0;
    [[nodiscard]] virtual QRectF lineFragmentRect(qsizetype forGlyphAt) const = 0;
    [[nodiscard]] virtual QPointF location(qsizetype forGlyphAt) const = 0;
    /// Lays out the whole text container now.
    virtual void ensureLayout() = 0;
};

} // namespace ondrix
