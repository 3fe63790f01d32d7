/*
 * Puts a table note into a real text view and judges the result by the pixels of a window grab.
 * The tests set the appearance first and read the theme second, since the same theme colours the
 * window and supplies the expected values. showTableNote then fills a ShownTableNote, a cell is
 * clicked, and the grab is probed at points worked out from the grid's cell layout. Colours are
 * compared by one distance on a scale of 0 to 255, with separate limits for lines, words and clear
 * background.
 */
#include <QDir>
#include <QImage>
#include <QScreen>
#include <QVBoxLayout>
#include "OndrixMacEditor/TextEditor/MacSectionStyleSheet.h"
#include "OndrixMacEditor/TextEditor/TextDocumentMirror.h"
#include "OndrixMacEditor/Themes/MacTheme.h"
#include "OndrixMacEditor/Themes/ThemeManager.h"
#include "OndrixMacEditor/ThemedDrawing.h"
#include "Sources/OndrixMacEditor/TextEditor/Tables/QtTableTestSupport.h"
#include "Tables/Views/TableGridLayout.h"

// A note with a 3 × 3 table in a real window (under the virtual X server in
// CI; offscreen otherwise), in the light and the dark theme: a click
// selects a cell, the grab is kept for a person to look at, and probes
// check the grid lines, the selected cell's highlight and the cells' text.

using namespace qttabletest;

namespace {

/// The desktop appearance for the life of the object.
class ScopedAppearance {
public:
    // The old value is saved in the initialiser, before qputenv overwrites it, and the theme is
    // updated last so that it is chosen under the new value.
    explicit ScopedAppearance(const char *value) : m_previous(qgetenv("ONDRIX_APPEARANCE")) {
        qputenv("ONDRIX_APPEARANCE", value);
        ThemeManager::shared().updateTheme(true);
    }
    // qgetenv gives an empty array both for an unset variable and for an empty one, so either
    // comes back as unset. The theme is updated again after the variable is restored; otherwise
    // the next test would start with this one's theme.
    ~ScopedAppearance() {
        if (m_previous.isEmpty())
            qunsetenv("ONDRIX_APPEARANCE");
        else
            qputenv("ONDRIX_APPEARANCE", m_previous);
        ThemeManager::shared().updateTheme(true);
    }
    // A copy would restore the environment a second time, at the end of its own life.
    ScopedAppearance(const ScopedAppearance &) = delete;
    ScopedAppearance &operator=(const ScopedAppearance &) = delete;

private:
    QByteArray m_previous;
};

// The largest difference over red, green and blue. For (250, 250, 250) and (240, 255, 210) the
// differences are 10, 5 and 40, so the distance is 40.
int tableScreenshotDistance(const QColor &a, const QColor &b) {
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

/// The note with the fruit table, shown in a window of the theme's
/// background with its text in the theme's text colour.
struct ShownTableNote {
    // Declared first and so destroyed last: the shared pointers below let go of the table,
    // controller and editor while the window still stands.
    QWidget window;
    // A borrowed pointer: the view is handed to the window's layout and is not deleted through
    // this struct.
    SectionTextView *body = nullptr;
    std::shared_ptr<SectionTextViewEditor> editor;
    std::shared_ptr<SectionController> controller;
    std::shared_ptr<MacTableWidget> table;
    // The widget that shows the table inside the body, borrowed from it. Grid points are mapped to
    // window points through it.
    QWidget *native = nullptr;
};

// Uses the base fixture for its table widget factory, without which the cast to MacTableWidget in
// showTableNote would have nothing to rely on. The inherited session stays empty, because these
// tests build their own window.
class TableScreenshot : public QtTableFixture, public ::testing::WithParamInterface<const char *> {
protected:
    // Fills a struct of the caller because the window must outlive the call and a QWidget cannot
    // be copied. It returns void as the ASSERT macros require, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop when a step fails.
    static void showTableNote(ShownTableNote &shown, const std::shared_ptr<const MacTheme> &theme) {
        QWidget &window = shown.window;
        window.setWindowTitle(QStringLiteral("Table"));
        auto *layout = texteditortest::screenWindowLayout(window, toQColor(theme->backgroundColor()));
        QPalette palette = window.palette();
        palette.setColor(QPalette::Text, toQColor(theme->textColor()));
        window.setPalette(palette);
        shown.body = new SectionTextView;
        SectionTextView *body = shown.body;
        body->setTextContainerInset(QSizeF(12, 8));
        layout->addWidget(body);
        // The style sheet has its theme before the editor receives it, and the view has its editor
        // before the controller fills it, so the note's text arrives in a view that is already
        // themed.
        auto styleSheet = std::make_shared<MacSectionStyleSheet>();
        styleSheet->setTheme(theme);
        shown.editor = std::make_shared<SectionTextViewEditor>(styleSheet);
        body->setSectionTextViewEditor(shown.editor);
        shown.controller = SectionController::withSection(
            tableNote({{"Fruit", "Colour", "Taste"}, {"Apple", "Green", "Sour"}, {"Plum", "Purple", "Sweet"}}), nullptr);
        shown.editor->setSectionController(shown.controller);
        shown.controller->populateTextViewWithViewSection();
        window.resize(560, 360);
        window.show();
        // Showing a window only asks for it to appear. Without this wait, focus and the later
        // screen grab could come before it is on the screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QApplication::setActiveWindow(&window);
        body->setFocus();
        settle();

        // The note holds a single table, so the first attachment character is the table's. A
        // missing one gives -1, which must not reach the attribute lookup below.
        const qsizetype at = body->textStorage()->string().indexOf(QChar(platform::attachmentCharacter));
        ASSERT_GE(at, 0);
        const auto found = widgetTypeAndIdentifier(body->textStorage()->attributes(at));
        ASSERT_TRUE(found);
        shown.table = std::dynamic_pointer_cast<MacTableWidget>(body->widgetView(found->second));
        ASSERT_TRUE(shown.table);
        shown.native = body->nativeView(*shown.table);
        ASSERT_TRUE(shown.native);
    }
};

} // namespace

TEST_P(TableScreenshot, ASelectedCellIsHighlightedInItsGrid) {
    // When the environment asks for xcb, the test must really run on it; on another platform the
    // grab below would take its other branch and not look at the screen.
    if (qgetenv("QT_QPA_PLATFORM") == "xcb") {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    }
    const ScopedAppearance appearance(GetParam());
    const std::shared_ptr<const MacTheme> theme = ThemeManager::shared().theme();
    ASSERT_TRUE(theme);
    const QColor background = toQColor(theme->backgroundColor());
    const QColor accent = toQColor(theme->accentColor());

    // Declared after the appearance, so the window is gone before the earlier theme is brought
    // back.
    ShownTableNote shown;
    ASSERT_NO_FATAL_FAILURE(showTableNote(shown, theme));
    QWidget &window = shown.window;
    const std::shared_ptr<MacTableWidget> &table = shown.table;
    QWidget *native = shown.native;
    // Locations are row, then column, counted from zero: {1, 1} is the cell "Green". The reference
    // cast throws if the cell has another kind of text view.
    auto &selected = dynamic_cast<MacTableCellTextView &>(table->grid().cellView({1, 1})->textView());
    QTest::mouseClick(selected.editorView()->viewport(), Qt::LeftButton, {}, QPoint(4, 6));
    settle();
    // The highlight may need several turns of the event loop after the click, so it is awaited for
    // up to ten seconds. The check after the next settle shows that it also stays.
    ASSERT_TRUE(QTest::qWaitFor([&] { return table->highlightedCellLocation() == TableCellLocation{1, 1}; }, 10000));
    settle();
    ASSERT_EQ(table->highlightedCellLocation(), (TableCellLocation{1, 1}));

    QCoreApplication::processEvents();
    // Under xcb the pixels come from the screen itself, elsewhere the widgets are rendered into a
    // pixmap. Both become RGB32, and the probes use window coordinates as image coordinates, which
    // needs one image pixel per window unit.
    const QImage grab = QGuiApplication::platformName() == QLatin1String("xcb")
                            ? window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32)
                            : window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The parameter is part of the file name, so the light and the dark picture do not overwrite
    // each other in the shared folder.
    const QString folder = qEnvironmentVariable("ONDRIX_TABLE_SCREENSHOT_DIR", QDir::tempPath());
    grab.save(QDir(folder).filePath(QStringLiteral("table-%1.png").arg(QString::fromLatin1(GetParam()))));

    // Grid coordinates into the grab: the grid stands at (5, 5) in the widget.
    const TableGridLayout &cells = table->grid().cellLayout();
    // Adds the grid's offset, rounds to a whole pixel and moves the point from the table's widget
    // to the window. A grid x of 100.4 becomes 105 in the widget, before the widget's own place is
    // added.
    const auto inWindow = [&](qreal x, qreal y) {
        return native->mapTo(&window, QPoint(int(std::round(x + 5)), int(std::round(y + 5))));
    };
    // The interior lines differ from the background along their length.
    const qreal columnLine = cells.horizontalBounds(1).first;
    const auto [rowTop, rowBottom] = cells.verticalBounds(0);
    int lineRows = 0;
    int probed = 0;
    // Keeps 3 away from both ends, where the crossing row lines would count as part of this line.
    // A row from 0 to 24 is probed at 3, 5 and so on up to 19, nine times.
    for (qreal y = rowTop + 3; y < rowBottom - 3; y += 2, ++probed) {
        const QPoint p = inWindow(columnLine, y);
        // A line on a pixel edge may land one pixel to either side after rounding, so the
        // strongest of three neighbours counts.
        int strongest = 0;
        for (int dx = -1; dx <= 1; ++dx)
            strongest = std::max(strongest, tableScreenshotDistance(grab.pixelColor(p.x() + dx, p.y()), background));
        lineRows += strongest > 15 ? 1 : 0;
    }
    // Without this, a row too low to be probed would pass the next check with zero equal to zero.
    ASSERT_GT(probed, 3);
    EXPECT_EQ(lineRows, probed) << "the line between the first two columns";
    const qreal rowLine = cells.verticalBounds(2).first;
    const QPoint onRowLine = inWindow(cells.horizontalBounds(0).first + 10, rowLine);
    int rowLineStrength = 0;
    for (int dy = -1; dy <= 1; ++dy)
        rowLineStrength = std::max(rowLineStrength,
                                   tableScreenshotDistance(grab.pixelColor(onRowLine.x(), onRowLine.y() + dy), background));
    EXPECT_GT(rowLineStrength, 15) << "the line above the last row";

    // The selected cell is outlined in the accent colour: its one-point line
    // on a pixel edge is spread over two rows, each well towards the accent.
    const int accentFromBackground = tableScreenshotDistance(background, accent);
    // The limits below are fractions of this distance. Were accent and background close together,
    // half of it could no longer tell an outline from an ordinary grid line.
    ASSERT_GT(accentFromBackground, 100);
    const QRectF highlighted = integralRect(cells.cellFrame({1, 1}));
    int accentPixels = 0;
    int edgePixels = 0;
    // Leaves out 4 at each corner, where the side lines meet the top edge.
    for (qreal x = highlighted.left() + 4; x < highlighted.right() - 4; x += 1, ++edgePixels) {
        const QPoint top = inWindow(x, highlighted.top());
        int nearest = 255;
        for (int dy = -1; dy <= 1; ++dy)
            nearest = std::min(nearest, tableScreenshotDistance(grab.pixelColor(top.x(), top.y() + dy), accent));
        // A column counts when one of its three pixels is nearer to the accent than half the way
        // from the background: with a distance of 200, closer than 100.
        accentPixels += nearest < accentFromBackground / 2 ? 1 : 0;
    }
    // Integer arithmetic: a cell 100 wide gives 92 probes, 92 * 8 / 10 is 73, so at least 74 must
    // match. With no probes the check fails, as 0 is not greater than 0.
    EXPECT_GT(accentPixels, edgePixels * 8 / 10) << "the highlight's top edge";
    // This cell meets the selected one at a corner only, so the middle of its top edge is clear of
    // the highlight's outline.
    const QRectF plain = integralRect(cells.cellFrame({0, 2}));
    const QPoint plainTop = inWindow(plain.center().x(), plain.top());
    EXPECT_GT(tableScreenshotDistance(grab.pixelColor(plainTop), accent), accentFromBackground * 3 / 4)
        << "no highlight on another cell";

    // The cells show their text in the theme's text colour over the background.
    const QRectF fruit = integralRect(cells.cellFrame({0, 0}));
    // The inset of 3 keeps grid lines out of the count, and the limit of 80 leaves out faint edges
    // of letters.
    int inked = 0;
    for (int y = int(fruit.top()) + 3; y < int(fruit.bottom()) - 3; ++y)
        for (int x = int(fruit.left()) + 3; x < int(fruit.right()) - 3; ++x)
            inked += tableScreenshotDistance(grab.pixelColor(inWindow(x, y)), background) > 80 ? 1 : 0;
    EXPECT_GT(inked, 20) << "the first cell's word";
    EXPECT_LT(tableScreenshotDistance(grab.pixelColor(inWindow(fruit.right() - 4, fruit.bottom() - 4)), background), 12)
        << "the cell is clear: the note's background shows through";
}

// Typing makes the first row wrap and grow, which pushes the other rows down. The line above the
// last row is then looked for at both its old and its new place, so a part that was moved but not
// repainted shows up.
TEST_P(TableScreenshot, AfterARowGrowsTheRowsBelowAreDrawnOnlyInTheirNewPlace) {
    const ScopedAppearance appearance(GetParam());
    const std::shared_ptr<const MacTheme> theme = ThemeManager::shared().theme();
    ASSERT_TRUE(theme);
    const QColor background = toQColor(theme->backgroundColor());

    ShownTableNote shown;
    ASSERT_NO_FATAL_FAILURE(showTableNote(shown, theme));
    QWidget &window = shown.window;
    const std::shared_ptr<MacTableWidget> &table = shown.table;
    QWidget *native = shown.native;
    // Pending events run first, so that repaints already asked for are done before the picture is
    // taken.
    const auto grabbed = [&window] {
        QCoreApplication::processEvents();
        return QGuiApplication::platformName() == QLatin1String("xcb")
                   ? window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32)
                   : window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    // Held by reference on purpose: the bounds are read before and after the typing, and a copy
    // would go on giving the old ones.
    const TableGridLayout &cells = table->grid().cellLayout();
    const auto inWindow = [&](qreal x, qreal y) {
        return native->mapTo(&window, QPoint(int(std::round(x + 5)), int(std::round(y + 5))));
    };
    // The line above the last row, where it stands before the first row grows.
    const qreal oldLine = cells.verticalBounds(2).first;

    auto &grown = dynamic_cast<MacTableCellTextView &>(table->grid().cellView({0, 1})->textView());
    QTest::mouseClick(grown.editorView()->viewport(), Qt::LeftButton, {}, QPoint(4, 6));
    settle();
    // The click lands near the start of "Colour", so End moves the caret behind the word before
    // the long text is typed.
    QTest::keyClick(grown.editorView(), Qt::Key_End);
    QTest::keyClicks(grown.editorView(), QStringLiteral(" and a long text that wraps over lines"));
    settle();
    const qreal newLine = cells.verticalBounds(2).first;
    // The probes look one pixel above and below each place. The margin of 6 keeps the two bands
    // apart, so the line in its new place cannot be taken for a remnant in the old one.
    ASSERT_GT(newLine, oldLine + 6) << "the first row grew";
    const QImage grab = grabbed();
    const QString folder = qEnvironmentVariable("ONDRIX_TABLE_SCREENSHOT_DIR", QDir::tempPath());
    grab.save(QDir(folder).filePath(QStringLiteral("table-grown-%1.png").arg(QString::fromLatin1(GetParam()))));

    // Probed beside the words of the first column, where only lines are drawn.
    const qreal x = cells.horizontalBounds(0).second - 4;
    const auto strength = [&](qreal y) {
        int strongest = 0;
        for (int dy = -1; dy <= 1; ++dy) {
            const QPoint p = inWindow(x, y) + QPoint(0, dy);
            strongest = std::max(strongest, tableScreenshotDistance(grab.pixelColor(p), background));
        }
        return strongest;
    };
    EXPECT_GT(strength(newLine), 15) << "the line above the last row in its new place";
    EXPECT_LT(strength(oldLine), 12) << "nothing left of it where it stood";
    // The last row's word is drawn where its cell now stands.
    const QRectF plum = integralRect(cells.cellFrame({2, 0}));
    // Counts ink as for the first cell in the other test, but with the frame read after the
    // growth, so a word left at its former height is not enough.
    int inked = 0;
    for (int y = int(plum.top()) + 3; y < int(plum.bottom()) - 3; ++y)
        for (int px = int(plum.left()) + 3; px < int(plum.right()) - 3; ++px)
            inked += tableScreenshotDistance(grab.pixelColor(inWindow(px, y)), background) > 80 ? 1 : 0;
    EXPECT_GT(inked, 20) << "the last row's first word";
    // The paragraph after the table moved down with it and is drawn there.
    const TextDocumentMirror &mirror = shown.body->mirror();
    // "After" has five letters, so the boxes at after and after + 4 together span the word.
    const qsizetype after = shown.body->string().indexOf(QStringLiteral("After"));
    ASSERT_GE(after, 0);
    // Goes from the mirror's document coordinates to the viewport and from there to the window.
    // toAlignedRect rounds outwards, so no edge of the word is cut off.
    const QRect word = mirror.boundingRect(after)
                           .united(mirror.boundingRect(after + 4))
                           .translated(shown.body->textContainerOrigin())
                           .toAlignedRect()
                           .translated(shown.body->viewport()->mapTo(&window, QPoint(0, 0)));
    EXPECT_GE(word.top(), inWindow(0, cells.verticalBounds(2).second).y()) << "laid out below the last row";
    int afterInk = 0;
    // Both loops include their end, because a QRect's bottom and right are the last pixels inside:
    // top 10 and height 5 give bottom 14.
    for (int y = word.top(); y <= word.bottom(); ++y)
        for (int px = word.left(); px <= word.right(); ++px)
            afterInk += tableScreenshotDistance(grab.pixelColor(px, y), background) > 80 ? 1 : 0;
    EXPECT_GT(afterInk, 10) << "the word after the table is drawn where it is laid out";
}

// The strings serve twice, as the value of ONDRIX_APPEARANCE and as part of the picture's file
// name.
INSTANTIATE_TEST_SUITE_P(Appearances, TableScreenshot, ::testing::Values("light", "dark"));
