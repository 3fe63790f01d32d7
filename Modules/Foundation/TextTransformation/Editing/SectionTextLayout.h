#pragma once
#include <QPointF>
#include <QRectF>
#include <QtGlobal>

namespace ondrix {

/// The layout of a section text view as the editing logic sees it: where a
/// character sits. Coordinates are those of the text container, y growing
/// downwards.
class SectionTextLayout {
public:
    virtual ~SectionTextLayout();
    /// The rectangle of the character at `index`; an empty rectangle at the
    /// end of the text for `index` == length.
    [[nodiscard]] virtual QRectF boundingRect(qsizetype characterIndex) const = 0;
    /// The character nearest a point.
    [[nodiscard]] virtual qsizetype characterIndex(QPointF at) const = 0;
    /// The height of the laid-out text.
    [[nodiscard]] virtual qreal usedHeight() const = 0;
};

} // namespace ondrix
