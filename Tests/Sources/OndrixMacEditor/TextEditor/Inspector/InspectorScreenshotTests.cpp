#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include "OndrixMacEditor/TextEditor/ParagraphInfoMarker.h"
#include "OndrixMacEditor/TextEditor/ParagraphInfoPopover.h"
#include "OndrixMacEditor/TextEditor/SectionRulerView.h"
#include "Platform/Text/StringUtilities.h"
#include "Sources/OndrixMacEditor/TextEditor/Inspector/InspectorTestSupport.h"

// The paragraph info button beside a real note and the inspector it opens,
// in a real window (under the virtual X server in CI; offscreen otherwise),
// grabbed and probed where it matters. ONDRIX_INSPECTOR_SCREENSHOT names a
// file to keep the grab for a person.

using namespace inspectortest;
using platform::Range;

namespace {

Section inspectorScreenshotNote() {
    return texteditortest::styledNote({
        {QStringLiteral("Garden work"), ParagraphStyle::heading(HeadingLevel::heading1)},
        {QStringLiteral("Before the first frost the beds need a last round of care."), ParagraphStyle::body(0)},
        {QStringLiteral("cut back the roses"), ParagraphStyle::list(ListStyle::numbered, 0)},
        {QStringLiteral("cover the herbs with fleece"), ParagraphStyle::list(ListStyle::numbered, 0)},
        {QStringLiteral("bring the lemon tree inside"), ParagraphStyle::list(ListStyle::numbered, 0)},
        {QStringLiteral("Then rest by the fire and read a long book while the rain falls on the roof."), ParagraphStyle::body(0)},
    });
}

/// The share of pixels in a rectangle near a colour.
double inspectorShareNear(const QImage &image, const QRect &rect, const QColor &wanted, int tolerance) {
    int near = 0;
    int total = 0;
    const QRect clipped = rect.intersected(image.rect());
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        for (int x = clipped.left(); x <= clipped.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            ++total;
            if (std::abs(pixel.red() - wanted.red()) <= tolerance && std::abs(pixel.green() - wanted.green()) <= tolerance &&
                std::abs(pixel.blue() - wanted.blue()) <= tolerance)
                ++near;
        }
    }
    return total == 0 ? 0 : double(near) / total;
}

} // namespace

TEST(InspectorScreenshot, TheParagraphButtonOpensTheInspectorBesideARealNote) {
    const bool real = QGuiApplication::platformName() == QLatin1String("xcb");
    if (qgetenv("QT_QPA_PLATFORM") == "xcb") {
        ASSERT_TRUE(real);
    }
    const auto theme = ThemeManager::shared().theme();
    ASSERT_TRUE(theme);

    QWidget window;
    window.setWindowTitle(QStringLiteral("Inspector"));
    auto *layout = texteditortest::screenWindowLayout(window, Qt::white);
    layout->setContentsMargins(0, 0, 0, 0);

    texteditortest::QtSession session(inspectorScreenshotNote(), QSize(420, 360));
    SectionTextView *view = session.view.get();
    view->setTextContainerInset(QSizeF(8, 10));
    layout->addWidget(view);
    view->sectionIsSelected = true;
    auto *ruler = new SectionRulerView(*view);
    QPointer<SectionTextViewInspectorController> inspector;
    view->inspectorControllerMaker = [&inspector] {
        auto *made = new SectionTextViewInspectorController;
        inspector = made;
        return made;
    };
    window.resize(440, 360);
    // Room on the left for the panel, which stands left of the button.
    window.move(460, 120);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::setActiveWindow(&window);
    view->setFocus(Qt::OtherFocusReason);
    texteditortest::QtSession::settle();

    // Hover the second list item while the selection runs over all three:
    // the button stands for the three items.
    const QString text = view->string();
    const qsizetype item = text.indexOf(QStringLiteral("cover the herbs"));
    const qsizetype first = text.indexOf(QStringLiteral("roses"));
    session.select(Range(first, text.indexOf(QStringLiteral("lemon")) + 5 - first));
    const auto itemAnchors = view->textRangeAnchors(Range(item, 1));
    ASSERT_TRUE(itemAnchors);
    view->updateParagraphInfoButton(QPointF(30, itemAnchors->firstLine));
    SpringButton *button = ruler->paragraphInfoButton();
    ASSERT_FALSE(button->isHidden());
    emit button->action();
    texteditortest::QtSession::settle();
    ASSERT_TRUE(inspector);
    auto *popover = qobject_cast<ParagraphInfoPopover *>(view->paragraphInfoPopover.data());
    ASSERT_TRUE(popover);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popover));
    // Past the panel's fade-in: the panel drops its opacity effect once opaque.
    ASSERT_TRUE(QTest::qWaitFor([&] { return inspector && inspector->graphicsEffect() == nullptr; }, 10000));
    texteditortest::QtSession::settle();
    EXPECT_EQ(inspector->paragraphStyle, ParagraphStyle::list(ListStyle::numbered, 0));

    // One picture of the window and the panel, in screen coordinates.
    const QRect area = window.frameGeometry().united(popover->frameGeometry()).adjusted(-10, -10, 10, 10);
    QImage shot;
    if (real) {
        shot = window.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
    } else {
        shot = QImage(area.size(), QImage::Format_RGB32);
        shot.fill(QColor(90, 90, 90));
        QPainter painter(&shot);
        painter.drawPixmap(window.geometry().topLeft() - area.topLeft(), window.grab());
        painter.drawPixmap(popover->geometry().topLeft() - area.topLeft(), popover->grab());
    }
    shot = shot.convertToFormat(QImage::Format_RGB32);
    const auto onShot = [&](QWidget *widget, const QRect &rect) {
        return QRect(widget->mapToGlobal(rect.topLeft()) - area.topLeft(), rect.size());
    };
    const QString keep = qEnvironmentVariable("ONDRIX_INSPECTOR_SCREENSHOT");
    if (!keep.isEmpty()) {
        EXPECT_TRUE(shot.save(keep));
    }

    // The panel is drawn in the popover colour and stands left of the button.
    const QColor background = toQColor(theme->popoverBackgroundColor());
    EXPECT_GT(inspectorShareNear(shot, onShot(inspector.data(), inspector->rect().adjusted(4, 4, -4, -4)), background, 12), 0.5);
    EXPECT_LT(popover->geometry().right(), button->mapToGlobal(QPoint(0, 0)).x());
    // The numbered-list button is drawn in the accent colour, the bulleted one not.
    const QColor accent = toQColor(theme->accentColor());
    EXPECT_GT(inspectorShareNear(shot, onShot(inspector->listStyleButtonNumbered, inspector->listStyleButtonNumbered->rect()), accent, 50), 0.005);
    EXPECT_LT(inspectorShareNear(shot, onShot(inspector->listStyleButtonBullet, inspector->listStyleButtonBullet->rect()), accent, 50), 0.001);
    // The marker's dot is filled (there is a selection) in the ruler, level with the item.
    ASSERT_TRUE(ruler->rangeOfHoveringParagraph);
    const auto items = view->textRangeAnchors(*ruler->rangeOfHoveringParagraph);
    const auto selection = view->textRangeAnchors(view->selectedRange());
    ASSERT_TRUE(items && selection);
    const ParagraphInfoMarker marker = ParagraphInfoMarker::make(*items, selection);
    const QRect dot = onShot(button, marker.dotRect().toAlignedRect().adjusted(2, 2, -2, -2));
    EXPECT_GT(inspectorShareNear(shot, dot, toQColor(theme->iconTintColor()), 60), 0.5);
    // Three items are tall enough for the line, drawn strong over the selection.
    ASSERT_TRUE(marker.selectionLine);
    const QPointF middle = (marker.selectionLine->p1() + marker.selectionLine->p2()) / 2;
    EXPECT_GT(inspectorShareNear(shot, onShot(button, QRect(middle.toPoint() - QPoint(1, 3), QSize(2, 6))),
                                 toQColor(theme->iconTintColor()), 60), 0.3);

    popover->performClose();
    texteditortest::QtSession::settle();
    EXPECT_TRUE(view->paragraphInfoPopover.isNull());
}

// The panel stands left of its rectangle where the screen has room there,
// else right of it, and its arrow always points at the rectangle. Without a
// compositor (the bare virtual X server) its corners show the window behind
// it, never black.
TEST(InspectorScreenshot, ThePanelStandsWhereTheScreenHasRoomAndHasNoBlackCorners) {
    const bool real = QGuiApplication::platformName() == QLatin1String("xcb");
    QWidget window;
    window.setWindowTitle(QStringLiteral("Panel"));
    texteditortest::screenWindowLayout(window, Qt::white);
    window.resize(900, 300);
    window.move(0, 0);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QRect available = window.screen()->availableGeometry();

    const struct {
        int rectX;  // in the window
        bool onRight;
    } cases[] = {{12, true}, {0, true}, {600, false}};
    for (const auto &c : cases) {
        auto *content = new QWidget;
        content->setFixedSize(260, 160);
        content->setAutoFillBackground(true);
        auto *popover = new ParagraphInfoPopover(content, &window);
        popover->setBackgroundColor(QColor(230, 235, 240));
        const QRect rect(c.rectX, 100, 14, 20);
        popover->show(rect, &window);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(popover));
        QTest::qWait(100);
        const QRect onScreen(window.mapToGlobal(rect.topLeft()), rect.size());
        const QRect panel = popover->geometry();
        EXPECT_TRUE(available.contains(panel)) << c.rectX;
        EXPECT_EQ(popover->arrowIsOnLeft(), c.onRight) << c.rectX;
        if (c.onRight) {
            EXPECT_GE(panel.left(), onScreen.right()) << "the panel leaves the rectangle free";
        } else {
            EXPECT_LE(panel.right(), onScreen.left()) << c.rectX;
        }
        // The arrow's tip is the outline's point nearest the rectangle, at its height.
        const QRectF outline = popover->outline().boundingRect();
        const double tipX = popover->mapToGlobal(QPoint(c.onRight ? int(outline.left()) : int(outline.right()), 0)).x();
        EXPECT_LE(std::abs(tipX - (c.onRight ? onScreen.right() : onScreen.left())), 2) << c.rectX;

        if (real) {
            const QImage shot = window.screen()->grabWindow(0, panel.x(), panel.y(), panel.width(), panel.height())
                                    .toImage().convertToFormat(QImage::Format_RGB32);
            if (c.rectX == 12) {
                EXPECT_TRUE(shot.save(QDir::temp().filePath(QStringLiteral("ondrix-paragraph-panel.png"))));
            }
            // Every corner pixel is the window's white or the panel's own
            // colour; none is black.
            for (const QPoint corner : {QPoint(0, 0), QPoint(shot.width() - 1, 0), QPoint(0, shot.height() - 1),
                                        QPoint(shot.width() - 1, shot.height() - 1)}) {
                const QColor pixel = shot.pixelColor(corner);
                EXPECT_GT(pixel.lightness(), 150) << c.rectX << " " << corner.x() << "," << corner.y();
            }
            // The panel's middle is its own colour.
            EXPECT_EQ(shot.pixelColor(shot.width() / 2, 2), QColor(230, 235, 240)) << c.rectX;
        }
        popover->performClose();
        QTest::qWait(50);
    }
}
