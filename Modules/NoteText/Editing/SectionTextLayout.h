#pragma once
#include "OndrixNoteTextExport.h"
#include <QPointF>
#include <QRectF>
#include <QtGlobal>

namespace ondrix {

/// The layout of a section text view as the editing logic sees it: where a
/// character sits. Coordinates are those of the text container, y growing
/// downwards.
class ONDRIX_NOTE_TEXT_EXPORT SectionTextLayout {
public:
    virtual ~SectionTextLayout();
    /// The rectangle of the character at `index`; an empty rectangle at the
    /// end of the text for `index` == length.
    [[nodiscard]] virtual QRectF boundingRect(qsizetype characterIndex) const = 0;
    /// The character whose glyph is nearest the point: the one under it, else
    /// the nearest on the point's line (the last one for a point right of
    /// the line). Undefined for an empty text.
    [[nodiscard]] virtual qsizetype glyphCharacterIndex(QPointF forPointInTextContainer) const = 0;
    /// The height of the laid-out text.
    [[nodiscard]] virtual qreal usedHeight() const = 0;
};

} // namespace ondrix
