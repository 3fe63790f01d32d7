/*
 * Lists pointers to the entries of the glyph table, once as a whole and once per family, and hands
 * each list to one layout function that renders, labels and tiles the glyphs into a single image.
 * The test saves each image as a PNG named after its list, and only a failed save makes it fail,
 * since the pictures themselves are judged by eye. Without the environment variable it counts as
 * skipped, not passed.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFont>
#include <QImage>
#include <QPainter>

#include "StyleKit/StyleKit.h"
#include "GlyphTestSupport.h"

using namespace ondrix;

// Writes contact sheets of the glyphs for a person to look at; runs only when
// ONDRIX_CONTACT_SHEET names a folder (scripts/contact-sheet sets it). One
// sheet holds every glyph at 2× with its name; one sheet per family shows the
// drawn glyphs at 4× over a checkerboard with the canvas outlined.

namespace {

void drawChecker(QPainter &painter, const QRect &area) {
    const int size = 8;
    for (int y = area.top(); y < area.bottom(); y += size)
        for (int x = area.left(); x < area.right(); x += size)
            painter.fillRect(QRect(x, y, size, size).intersected(area),
                             ((x - area.left()) / size + (y - area.top()) / size) % 2 ? QColor(236, 236, 236) : QColor(255, 255, 255));
}

QImage sheet(const std::vector<const StyleKit::MethodInfo *> &methods, double scale, int cellWidth, int cellHeight, int columns) {
    // Rounds up so that a part-filled last row gets its space: 13 glyphs in 12 columns give (13 +
    // 11) / 12 = 2 rows.
    const int rows = static_cast<int>((methods.size() + columns - 1) / columns);
    // At least one row, because an empty list would otherwise ask for an image of height 0, which
    // cannot be painted on or saved.
    QImage image(columns * cellWidth, std::max(1, rows) * cellHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(10);
    painter.setFont(font);
    for (size_t i = 0; i < methods.size(); ++i) {
        const auto &method = *methods[i];
        const QRect cell(static_cast<int>(i % columns) * cellWidth, static_cast<int>(i / columns) * cellHeight, cellWidth, cellHeight);
        // The 30 pixels at the bottom are kept for the name; a 180 by 130 cell leaves 168 by 94
        // for the glyph.
        const QRect glyphArea = cell.adjusted(6, 6, -6, -30);
        QImage glyph = glyphtest::renderMethod(method, glyphtest::defaultArguments(method), scale);
        // Only ever shrinks: a glyph that fits keeps the requested scale, a larger one is shown
        // smaller than the others.
        if (glyph.width() > glyphArea.width() || glyph.height() > glyphArea.height())
            glyph = glyph.scaled(glyphArea.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        const QRect target(glyphArea.center() - QPoint(glyph.width() / 2, glyph.height() / 2), glyph.size());
        drawChecker(painter, target);
        painter.drawImage(target.topLeft(), glyph);
        painter.setPen(QColor(120, 170, 255));
        // A one-pixel pen paints one column and one row beyond the rectangle's size, so moving
        // only the top left corner puts the outline just outside the glyph on all four sides.
        painter.drawRect(target.adjusted(-1, -1, 0, 0));
        painter.setPen(method.isDrawn ? Qt::black : QColor(170, 170, 170));
        painter.drawText(cell.adjusted(2, cell.height() - 28, -2, 0), Qt::AlignHCenter | Qt::TextWrapAnywhere,
                         method.isDrawn ? method.name : method.name + QStringLiteral(" (blank)"));
    }
    return image;
}

} // namespace

TEST(ContactSheet, WritesEveryGlyph) {
    const QString folder = qEnvironmentVariable("ONDRIX_CONTACT_SHEET");
    if (folder.isEmpty())
        GTEST_SKIP() << "set ONDRIX_CONTACT_SHEET to a folder to write the sheets";
    QDir().mkpath(folder);
    std::vector<const StyleKit::MethodInfo *> all;
    QMap<QString, std::vector<const StyleKit::MethodInfo *>> families;
    for (const auto &method : StyleKit::methods()) {
        // The lists hold addresses, so the entries must outlive this loop; they are read again
        // when the sheets are drawn.
        all.push_back(&method);
        if (method.isDrawn)
            families[method.family].push_back(&method);
    }
    EXPECT_TRUE(sheet(all, 2, 180, 130, 12).save(QDir(folder).filePath(QStringLiteral("AllGlyphs.png"))));
    for (auto it = families.cbegin(); it != families.cend(); ++it)
        EXPECT_TRUE(sheet(it.value(), 4, 260, 230, 6).save(QDir(folder).filePath(it.key() + QStringLiteral(".png"))));
}
