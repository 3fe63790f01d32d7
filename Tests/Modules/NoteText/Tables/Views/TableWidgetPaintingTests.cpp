#include <QImage>
#include <QPainter>
#include <cstdlib>
#include "Modules/NoteText/Tables/Views/TableWidgetFixture.h"

using namespace tabletest;
using Selection = TableWidget::Selection;

namespace {

class TableWidgetPaintingTests : public TableWidgetFixture {
protected:
    /// The table painted on white; cells of 100 × 48 from (5, 15).
    QImage painted(HeadlessTableWidget &table, const QString &name) {
        table.grid().resize(QSizeF(300, 10000));
        QImage image(360, 160, QImage::Format_ARGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            table.draw(painter, table.bounds());
        }
        if (const char *folder = std::getenv("ONDRIX_TEST_IMAGES"))
            image.save(QString::fromLocal8Bit(folder) + "/" + name + ".png");
        return image;
    }
    static bool isWhite(const QImage &image, int x, int y) { return image.pixelColor(x, y) == QColor(Qt::white); }
    /// Near the colour, allowing for antialiasing.
    static bool isNear(const QImage &image, int x, int y, const platform::Color &color) {
        const QColor pixel = image.pixelColor(x, y);
        return std::abs(pixel.redF() - color.red()) < 0.1 && std::abs(pixel.greenF() - color.green()) < 0.1 &&
               std::abs(pixel.blueF() - color.blue()) < 0.1;
    }
};

} // namespace

TEST_F(TableWidgetPaintingTests, ARowSelectionShowsItsOutlineAndARoundedTab) {
    HeadlessTableWidget &table = show(tableModel(2, 3));
    table.setCurrentSelection(Selection::row(0));
    const QImage image = painted(table, "table-row-selection");
    const platform::Color selection = factory->styleSheet->tableSelectionColor();
    EXPECT_TRUE(isNear(image, 50, 15, selection)) << "the outline along the top of row 0";
    EXPECT_TRUE(isNear(image, 318, 40, selection)) << "the tab is filled";
    EXPECT_TRUE(isWhite(image, 330, 15)) << "its outer corners are rounded";
    EXPECT_TRUE(isWhite(image, 330, 63));
    EXPECT_FALSE(isWhite(image, 105, 90)) << "the line between columns 0 and 1 in row 1";
    EXPECT_TRUE(isWhite(image, 50, 90)) << "cells stay empty: their texts are their own views";
}

TEST_F(TableWidgetPaintingTests, AColumnSelectionHasItsTabBelow) {
    HeadlessTableWidget &table = show(tableModel(2, 3));
    table.setCurrentSelection(Selection::column(1));
    const QImage image = painted(table, "table-column-selection");
    const platform::Color selection = factory->styleSheet->tableSelectionColor();
    EXPECT_TRUE(isNear(image, 155, 125, selection));
    EXPECT_TRUE(isWhite(image, 105, 136)) << "rounded lower left corner";
    EXPECT_TRUE(isWhite(image, 205, 136)) << "rounded lower right corner";
}

// A repaint of part of the table (a keystroke repaints one cell) draws only
// what reaches that part, and inside it exactly what a whole repaint draws:
// lines cut at the area's edge keep their ends, caps and antialiasing.
TEST_F(TableWidgetPaintingTests, APartialRepaintDrawsWhatAWholeOneDrawsThere) {
    HeadlessTableWidget &table = show(tableModel(3, 3));
    table.setCurrentSelection(Selection::row(1));
    const QImage whole = painted(table, "table-whole");
    const QRect areas[] = {
        {103, 60, 60, 40},    // across a column line and a row line, inside the table
        {0, 0, 40, 40},       // the top left corner with the border
        {250, 50, 110, 60},   // the row selection's tab outside the grid
        {150, 140, 20, 20},   // below the table: nothing to draw
    };
    for (const QRect &area : areas) {
        QImage part(whole.size(), QImage::Format_ARGB32);
        part.fill(Qt::white);
        {
            QPainter painter(&part);
            painter.setClipRect(area);
            table.draw(painter, QRectF(area));
        }
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                ASSERT_EQ(part.pixel(x, y), whole.pixel(x, y))
                    << "at " << x << "," << y << " in " << area.x() << "," << area.y() << " " << area.width() << "x"
                    << area.height();
            }
        }
    }
}
