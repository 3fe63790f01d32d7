#pragma once
#include <QFont>
#include <QFontMetricsF>
#include <QTextLayout>
#include "TextTransformation/Attachments/ThumbnailAttachmentRepresentation.h"

// The title lines of a thumbnail, laid out with the graphics library (for
// code built against it: the painting module, the editor and their tests).

namespace ondrix {

inline QStringList ThumbnailAttachmentRepresentation::titleLines(const QString &title, const QFont &font,
                                                                 double areaWidth, double areaHeight) {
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
