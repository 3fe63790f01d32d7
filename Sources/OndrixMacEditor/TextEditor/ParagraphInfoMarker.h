#pragma once
#include "OndrixMacEditorExport.h"
#include <QRectF>
#include <optional>
#include "StyleKit/Graphics/Image.h"
#include "OndrixMacEditor/TextEditor/TextRangeAnchors.h"

namespace ondrix {

/// The picture on the paragraph info button: a dot level with the
/// paragraph's first line and, for a paragraph tall enough, a thin line down
/// to its last line, drawn stronger over the selected part. Coordinates are
/// the image's own, y growing downwards.
struct ONDRIX_MAC_EDITOR_EXPORT ParagraphInfoMarker {
    static constexpr qreal inset = 2;
    static constexpr qreal dotRadius = 3.5;
    static constexpr qreal gap = 2;
    /// Lines this long or shorter are not drawn (five dot radii).
    static constexpr qreal minimumLineLength = 5 * dotRadius;
    static constexpr qreal imageWidth = 11;

    QSizeF imageSize;
    qreal dotTop = 0;
    qreal bottomMargin = 0;
    /// The paragraph's line at x = inset + radius, from y over a height; none
    /// for a paragraph too short for it.
    std::optional<QLineF> paragraphLine;
    /// The stronger line over the selection; only with a paragraph line.
    std::optional<QLineF> selectionLine;
    /// Filled in the colour with a selection, else white at 20 per cent.
    bool dotFilledWithColor = false;

    [[nodiscard]] QRectF dotRect() const { return QRectF(inset, dotTop, 2 * dotRadius, 2 * dotRadius); }

    [[nodiscard]] static ParagraphInfoMarker make(const TextRangeAnchors &paragraph,
                                                  const std::optional<TextRangeAnchors> &selection);
    /// The image drawn with one colour (the resting or the hover colour).
    [[nodiscard]] ImagePtr image(const Color &color) const;
};

} // namespace ondrix
