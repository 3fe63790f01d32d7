#pragma once
#include "OndrixMacEditorExport.h"
#include <QRectF>

namespace ondrix {

/// Where a range of note text lies, for the ruler's marker: in the text
/// view's coordinates (y grows downwards, scrolling not applied).
struct ONDRIX_MAC_EDITOR_EXPORT TextRangeAnchors {
    /// Encloses the range.
    QRectF rect;
    /// Where the marker's dot goes: the middle of the range's first line.
    qreal firstLine = 0;
    /// Where the marker's line ends: the middle of the range's last line.
    qreal lastLine = 0;

    /// A range that starts or ends with a block (a table, a picture shown
    /// as a block) has its marks 15 points inside the block instead of at
    /// its middle.
    static constexpr qreal blockInset = 15;

    /// The anchors from the range's bounding rectangle and the rectangles of
    /// its first and last lines.
    [[nodiscard]] static TextRangeAnchors make(const QRectF &rect, const QRectF &firstLineRect, const QRectF &lastLineRect,
                                               bool startsWithBlock, bool endsWithBlock) {
        TextRangeAnchors anchors;
        anchors.rect = rect;
        anchors.firstLine = startsWithBlock ? firstLineRect.y() + blockInset : firstLineRect.y() + firstLineRect.height() / 2;
        anchors.lastLine = endsWithBlock ? lastLineRect.y() + lastLineRect.height() - blockInset
                                         : lastLineRect.y() + lastLineRect.height() / 2;
        return anchors;
    }

    friend bool operator==(const TextRangeAnchors &, const TextRangeAnchors &) = default;
};

} // namespace ondrix
