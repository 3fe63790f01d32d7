/*
 * Draws picture attachments at full width and other attachments as thumbnails, with or without a
 * title beside them. The two public functions give makeImage the size, the backing scale, the flip
 * flag and a closure that does the drawing. All geometry is in the logical units of that size;
 * pixel counts matter only for a picture's proportions and, divided by the backing scale, for an
 * icon's size. Drawing runs from back to front, and clips are set between save and restore
 * wherever something outside them is drawn later.
 */
#include <QGuiApplication>
#include <QPainterPath>
#include <cmath>
#include "Painting/NoteTextPaintings.h"
#include "TextTransformation/Attachments/AttachmentDrawing.h"
#include "TextTransformation/Attachments/FullWidthImageRepresentation.h"
#include "TextTransformation/Attachments/ThumbnailAttachmentRepresentation.h"
#include "TextTransformation/Attachments/ThumbnailTitleLines.h"

namespace ondrix::painting {

using namespace attachmentdrawing;

namespace {

using Thumbnail = ThumbnailAttachmentRepresentation;

// A missing or null picture counts as 0 by 0; fullWidthImage later raises the resulting rectangle
// to its minimum size, so there is still an area to fill.
QSizeF fullWidthPixelSize(const std::optional<platform::Image> &image) {
    if (!image || image->isNull())
        return QSizeF(0, 0);
    return QSizeF(std::max(1, image->width()), std::max(1, image->height()));
}

// Both thumbnail layouts place the picture or icon in this same area at the origin; the title
// area, when there is one, begins at its right edge.
const QRectF thumbnailArea(0, 0, Thumbnail::thumbnailAreaWidth,
                           Thumbnail::thumbnailAreaHeight);

QSizeF thumbnailPixelSize(const platform::Image &image) {
    return QSizeF(std::max(1, image.width()), std::max(1, image.height()));
}

// Rounded on the left only: the right edge meets the title area.
QPainterPath leftRoundedPath(const QRectF &rect, double radius) {
    QPainterPath path;
    path.moveTo(rect.right(), rect.bottom());
    path.lineTo(rect.left() + radius, rect.bottom());
    // Qt measures angles counter-clockwise from three o'clock, so 270 is the bottom of the
    // corner's circle and a sweep of -90 ends at its left. The arc therefore starts where the
    // bottom line stopped and ends where the left edge begins; the second arc goes from 180 to the
    // top in the same way.
    path.arcTo(QRectF(rect.left(), rect.bottom() - 2 * radius, 2 * radius, 2 * radius), 270, -90);
    path.lineTo(rect.left(), rect.top() + radius);
    path.arcTo(QRectF(rect.left(), rect.top(), 2 * radius, 2 * radius), 180, -90);
    path.lineTo(rect.right(), rect.top());
    path.closeSubpath();
    return path;
}

QRectF thumbnailIconRect(const Thumbnail &representation, const platform::Image &icon) {
    // Image sizes are in pixels, so a 64-pixel icon at backing scale 2 takes 32 units. The icon is
    // centred but not shrunk to the area; the callers' clip cuts off what sticks out.
    QRectF rect(0, 0, icon.width() / representation.backingScale(), icon.height() / representation.backingScale());
    rect.moveCenter(thumbnailArea.center());
    return rect;
}

void drawThumbnail(const Thumbnail &representation, QPainter &painter) {
    if (representation.appearance().drawsWhiteBackgroundForPrinting)
        painter.fillRect(thumbnailArea, Qt::white);
    QPainterPath border;
    // The path is inset by half a unit because a stroke is centred on its path: a line one unit
    // wide then stays inside the area instead of losing its outer half at the image edge.
    border.addRoundedRect(thumbnailArea.adjusted(0.5, 0.5, -0.5, -0.5), Thumbnail::cornerRadius, Thumbnail::cornerRadius);
    const QColor behind = qColor(representation.appearance().behindImageColor);
    const QPen borderPen(qColor(representation.appearance().borderColor), Thumbnail::borderThickness);
    if (representation.content().isImage()) {
        const std::optional<platform::Image> picture = representation.content().provider()->imageForDisplay();
        // Without a picture the function ends here, before the fill and the border, so at most the
        // white printing background has been drawn.
        if (!picture || picture->isNull())
            return;
        painter.save();
        painter.setClipPath(border);
        painter.fillRect(thumbnailArea, behind);
        painter.drawImage(fittedCentred(thumbnailPixelSize(*picture), thumbnailArea), picture->qImage());
        painter.restore();
        // The clip was dropped by the restore above, so the border is stroked at full width over
        // the edge of the picture.
        painter.save();
        painter.setPen(borderPen);
        painter.drawPath(border);
        painter.restore();
        return;
    }
    // This clip is not restored and stays on the painter after the function returns; drawing added
    // after this point would be confined to the thumbnail shape.
    painter.setClipPath(border);
    painter.fillRect(thumbnailArea, behind);
    painter.setPen(borderPen);
    painter.drawPath(border);
    if (const std::optional<platform::Image> icon = representation.iconImage()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(thumbnailIconRect(representation, *icon), icon->qImage());
    }
}

void drawThumbnailWithTitle(const Thumbnail &representation, const QString &title,
                            QPainter &painter) {
    const QRectF whole(0, 0, Thumbnail::thumbnailAreaWidth + Thumbnail::titleAreaWidth, Thumbnail::thumbnailAreaHeight);
    const QRectF thumbnail = thumbnailArea.adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath frame;
    frame.addRoundedRect(whole.adjusted(0.5, 0.5, -0.5, -0.5), Thumbnail::cornerRadius, Thumbnail::cornerRadius);
    if (representation.appearance().drawsWhiteBackgroundForPrinting)
        painter.fillRect(whole, Qt::white);
    // The container colour goes under both halves. When an image attachment has no picture it also
    // shows through on the left, since nothing else is filled there, while the frame and title are
    // still drawn.
    painter.fillPath(frame, qColor(representation.appearance().containerBackgroundColor));
    const QPainterPath left = leftRoundedPath(thumbnail, Thumbnail::cornerRadius);
    const QColor behind = qColor(representation.appearance().behindImageColor);
    if (representation.content().isImage()) {
        const std::optional<platform::Image> picture = representation.content().provider()->imageForDisplay();
        if (picture && !picture->isNull()) {
            // The clip must not outlive this block: the frame and the title drawn later reach
            // beyond the left part.
            painter.save();
            painter.setClipPath(left);
            painter.fillRect(thumbnailArea, behind);
            painter.drawImage(fittedCentred(thumbnailPixelSize(*picture), thumbnailArea), picture->qImage());
            painter.restore();
        }
    } else {
        painter.save();
        painter.setClipPath(left);
        painter.fillRect(thumbnailArea, behind);
        if (const std::optional<platform::Image> icon = representation.iconImage()) {
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(thumbnailIconRect(representation, *icon), icon->qImage());
        }
        painter.restore();
    }
    painter.save();
    painter.setPen(QPen(qColor(representation.appearance().borderColor), Thumbnail::borderThickness));
    // Both outlines are stroked after the contents so that they lie on top. The right edge of the
    // left path becomes the dividing line between thumbnail and title.
    painter.drawPath(frame);
    painter.drawPath(left);
    painter.restore();

    // Text needs the fonts of a graphical application.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    const QRectF area(whole.left() + Thumbnail::thumbnailAreaWidth + 10, whole.top() + 5, Thumbnail::titleAreaWidth - 20,
                      whole.height() - 10);
    const QFont titleFont = qFont(representation.appearance().titleFont);
    // The lines are broken for this font and this area, so measuring and drawing below have to use
    // the same font and rectangle.
    const QStringList shown = Thumbnail::titleLines(title, titleFont, area.width(), area.height());
    const QFontMetricsF metrics(titleFont);
    // Two units are added to the line heights and the total is capped at the area, so the top
    // never rises above it. Three lines of 15 in an area 90 high take 47, which puts the top 21.5
    // below the area's own.
    const double textHeight = std::min(area.height(), double(shown.size()) * metrics.height() + 2);
    const double top = area.top() + (area.height() - textHeight) / 2;
    painter.save();
    painter.setPen(qColor(representation.appearance().titleColor));
    painter.setFont(titleFont);
    // drawText with a point expects the baseline, hence the ascent is added to the top of each
    // line.
    for (qsizetype index = 0; index < shown.size(); ++index)
        painter.drawText(QPointF(area.left(), top + double(index) * metrics.height() + metrics.ascent()), shown.at(index));
    painter.restore();
}

} // namespace

std::optional<platform::Image> fullWidthImage(const FullWidthImageRepresentation &representation, double width,
                                              double height, bool drawFlipped) {
    using Representation = FullWidthImageRepresentation;
    return makeImage(width, height, representation.backingScale(), drawFlipped, [&](QPainter &painter) {
        const std::optional<platform::Image> picture = representation.imageProvider()->imageForDisplay();
        const QRectF inner = QRectF(0, 0, width, height)
                                 .adjusted(Representation::drawingPadding, Representation::drawingPadding,
                                           -Representation::drawingPadding, -Representation::drawingPadding);
        QRectF pictureRect = fitted(fullWidthPixelSize(picture), inner);
        // Raises each side to at least 12 units on its own: a strip of 600 by 3 becomes 600 by 12,
        // and the picture is drawn to fill that rectangle. setSize keeps the top-left corner, so
        // the rectangle grows to the right and downwards.
        pictureRect.setSize(QSizeF(std::max(pictureRect.width(), 12.0), std::max(pictureRect.height(), 12.0)));
        if (representation.appearance().drawsWhiteBackgroundForPrinting)
            painter.fillRect(QRectF(0, 0, width, height), Qt::white);
        const QColor behind = qColor(representation.appearance().behindImageColor);
        // The smaller of the two ratios decides. A picture 300 by 400 in an inner area of 600 by
        // 400 gives 0.5 and gets a backdrop over the whole inner area; one 570 wide at full height
        // gives 0.95 and gets none.
        const double coverage = std::min(pictureRect.width() / inner.width(), pictureRect.height() / inner.height());
        if (coverage < 0.9) {
            QPainterPath rounded;
            rounded.addRoundedRect(inner, Representation::cornerRadius, Representation::cornerRadius);
            painter.save();
            painter.setClipPath(rounded);
            painter.fillRect(inner, behind);
            painter.restore();
        }
        QPainterPath picturePath;
        picturePath.addRoundedRect(pictureRect, Representation::cornerRadius, Representation::cornerRadius);
        painter.save();
        painter.setClipPath(picturePath);
        // Filled before the picture so that transparent parts, or a missing picture, show this
        // colour.
        painter.fillRect(pictureRect, behind);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        if (picture && !picture->isNull())
            painter.drawImage(pictureRect, picture->qImage());
        painter.restore();
    });
}

std::optional<platform::Image> thumbnailImage(const ThumbnailAttachmentRepresentation &representation, double width,
                                              double height, bool drawFlipped) {
    return makeImage(width, height, representation.backingScale(), drawFlipped, [&](QPainter &painter) {
        // The presence of a title chooses the layout, not its content: an empty title still gets
        // the wide frame.
        if (representation.title())
            drawThumbnailWithTitle(representation, *representation.title(), painter);
        else
            drawThumbnail(representation, painter);
    });
}

} // namespace ondrix::painting
