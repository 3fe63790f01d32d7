#include "TextTransformation/Attachments/ThumbnailAttachmentRepresentation.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QFontMetricsF>
#include <QTextLayout>
#include <cmath>
#include "Platform/Images/QtImage.h"
#include "TextTransformation/Attachments/AttachmentDrawing.h"
#include "TextTransformation/Attachments/FileTypeRegistry.h"

namespace ondrix {

using namespace attachmentdrawing;

namespace {

const QRectF thumbnailArea(0, 0, ThumbnailAttachmentRepresentation::thumbnailAreaWidth,
                           ThumbnailAttachmentRepresentation::thumbnailAreaHeight);

QSizeF pixelSize(const platform::Image &image) {
    return QSizeF(std::max(1, image.width()), std::max(1, image.height()));
}

// Rounded on the left only: the right edge meets the title area.
QPainterPath leftRoundedPath(const QRectF &rect, double radius) {
    QPainterPath path;
    path.moveTo(rect.right(), rect.bottom());
    path.lineTo(rect.left() + radius, rect.bottom());
    path.arcTo(QRectF(rect.left(), rect.bottom() - 2 * radius, 2 * radius, 2 * radius), 270, -90);
    path.lineTo(rect.left(), rect.top() + radius);
    path.arcTo(QRectF(rect.left(), rect.top(), 2 * radius, 2 * radius), 180, -90);
    path.lineTo(rect.right(), rect.top());
    path.closeSubpath();
    return path;
}

} // namespace

ThumbnailAttachmentRepresentation::ThumbnailAttachmentRepresentation(AttachmentVisualContent content,
                                                                     std::optional<QString> title,
                                                                     AttachmentAppearance appearance,
                                                                     double backingScale, IconProvider iconProvider)
    : m_content(std::move(content)), m_iconProvider(std::move(iconProvider)), m_title(std::move(title)),
      m_appearance(std::move(appearance)), m_backingScale(sanitizedScale(backingScale)) {}

std::pair<double, double> ThumbnailAttachmentRepresentation::size(double) const {
    return {m_title ? thumbnailAreaWidth + titleAreaWidth : thumbnailAreaWidth, thumbnailAreaHeight};
}

std::optional<platform::Image> ThumbnailAttachmentRepresentation::image(double forAvailableWidth, bool drawFlipped) const {
    // Plain variables: lambdas cannot capture structured bindings everywhere.
    const std::pair<double, double> cell = size(forAvailableWidth);
    const double width = cell.first;
    const double height = cell.second;
    return makeImage(width, height, m_backingScale, drawFlipped, [&](QPainter &painter) {
        if (m_title)
            drawThumbnailWithTitle(*m_title, painter);
        else
            drawThumbnail(painter);
    });
}

QString ThumbnailAttachmentRepresentation::iconIdentifier() const {
    return FileTypeRegistry::shared().bestRepresentation(m_content.fileExtension()).iconIdentifier();
}

std::optional<platform::Image> ThumbnailAttachmentRepresentation::iconImage() const {
    if (m_content.isImage() || !m_iconProvider)
        return std::nullopt;
    std::optional<platform::Image> icon = m_iconProvider(iconIdentifier());
    if (icon && icon->isNull())
        return std::nullopt;
    return icon;
}

std::optional<QRectF> ThumbnailAttachmentRepresentation::iconRect(const platform::Image &icon) const {
    QRectF rect(0, 0, icon.width() / m_backingScale, icon.height() / m_backingScale);
    rect.moveCenter(thumbnailArea.center());
    return rect;
}

void ThumbnailAttachmentRepresentation::drawThumbnail(QPainter &painter) const {
    if (m_appearance.drawsWhiteBackgroundForPrinting)
        painter.fillRect(thumbnailArea, Qt::white);
    QPainterPath border;
    border.addRoundedRect(thumbnailArea.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
    const QColor behind = qColor(m_appearance.behindImageColor);
    const QPen borderPen(qColor(m_appearance.borderColor), borderThickness);
    if (m_content.isImage()) {
        const std::optional<platform::Image> picture = m_content.provider()->imageForDisplay();
        if (!picture || picture->isNull())
            return;
        painter.save();
        painter.setClipPath(border);
        painter.fillRect(thumbnailArea, behind);
        painter.drawImage(fittedCentred(pixelSize(*picture), thumbnailArea), picture->qImage());
        painter.restore();
        painter.save();
        painter.setPen(borderPen);
        painter.drawPath(border);
        painter.restore();
        return;
    }
    painter.setClipPath(border);
    painter.fillRect(thumbnailArea, behind);
    painter.setPen(borderPen);
    painter.drawPath(border);
    if (const std::optional<platform::Image> icon = iconImage()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(*iconRect(*icon), icon->qImage());
    }
}

void ThumbnailAttachmentRepresentation::drawThumbnailWithTitle(const QString &title, QPainter &painter) const {
    const QRectF whole(0, 0, thumbnailAreaWidth + titleAreaWidth, thumbnailAreaHeight);
    const QRectF thumbnail = thumbnailArea.adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath frame;
    frame.addRoundedRect(whole.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
    if (m_appearance.drawsWhiteBackgroundForPrinting)
        painter.fillRect(whole, Qt::white);
    painter.fillPath(frame, qColor(m_appearance.containerBackgroundColor));
    const QPainterPath left = leftRoundedPath(thumbnail, cornerRadius);
    const QColor behind = qColor(m_appearance.behindImageColor);
    if (m_content.isImage()) {
        const std::optional<platform::Image> picture = m_content.provider()->imageForDisplay();
        if (picture && !picture->isNull()) {
            painter.save();
            painter.setClipPath(left);
            painter.fillRect(thumbnailArea, behind);
            painter.drawImage(fittedCentred(pixelSize(*picture), thumbnailArea), picture->qImage());
            painter.restore();
        }
    } else {
        painter.save();
        painter.setClipPath(left);
        painter.fillRect(thumbnailArea, behind);
        if (const std::optional<platform::Image> icon = iconImage()) {
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(*iconRect(*icon), icon->qImage());
        }
        painter.restore();
    }
    painter.save();
    painter.setPen(QPen(qColor(m_appearance.borderColor), borderThickness));
    painter.drawPath(frame);
    painter.drawPath(left);
    painter.restore();

    // Text needs the fonts of a graphical application.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    const QRectF area(whole.left() + thumbnailAreaWidth + 10, whole.top() + 5, titleAreaWidth - 20, whole.height() - 10);
    const QFont titleFont = qFont(m_appearance.titleFont);
    const QStringList shown = titleLines(title, titleFont, area.width(), area.height());
    const QFontMetricsF metrics(titleFont);
    const double textHeight = std::min(area.height(), double(shown.size()) * metrics.height() + 2);
    const double top = area.top() + (area.height() - textHeight) / 2;
    painter.save();
    painter.setPen(qColor(m_appearance.titleColor));
    painter.setFont(titleFont);
    for (qsizetype index = 0; index < shown.size(); ++index)
        painter.drawText(QPointF(area.left(), top + double(index) * metrics.height() + metrics.ascent()), shown.at(index));
    painter.restore();
}

QStringList ThumbnailAttachmentRepresentation::titleLines(const QString &title, const QFont &font, double areaWidth,
                                                          double areaHeight) {
    QTextLayout layout(title, font);
    QTextOption option;
    // A word wider than the card breaks anywhere rather than running out of it.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    const QFontMetricsF metrics(font);
    QStringList lines;
    qsizetype lastStart = 0;
    bool cut = false;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(areaWidth);
        if (double(lines.size() + 1) * metrics.height() > areaHeight + 0.01) {
            cut = true;
            break;
        }
        lastStart = line.textStart();
        lines.append(title.mid(lastStart, line.textLength()).trimmed());
    }
    layout.endLayout();
    if (cut && !lines.isEmpty()) {
        // The last line shown takes what follows it, cut to the width with "…".
        const QString rest = title.mid(lastStart).simplified();
        QString elided = metrics.elidedText(rest, Qt::ElideRight, areaWidth);
        if (!elided.endsWith(QChar(0x2026)))
            elided = metrics.elidedText(rest + QStringLiteral(" ") + QChar(0x2026), Qt::ElideRight, areaWidth);
        if (!elided.endsWith(QChar(0x2026)))
            elided += QChar(0x2026);
        lines.last() = elided;
    }
    return lines;
}

} // namespace ondrix
