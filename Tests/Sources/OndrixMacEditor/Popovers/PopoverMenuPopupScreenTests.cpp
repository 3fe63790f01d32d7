// The popover's window on a real X server without a compositor, as on a
// plain X11 window manager: what the screen shows at its corners.
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <cstdlib>
#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include "OndrixMacEditor/Popovers/CompositingManager.h"
#include "OndrixMacEditor/Popovers/MenuItem.h"
#include "OndrixMacEditor/Popovers/PopoverMenuController.h"
#include "OndrixMacEditor/Popovers/PopoverMenuView.h"

using namespace ondrix;

namespace {

bool popoverScreenNear(QRgb shown, const QColor &expected) {
    return std::abs(qRed(shown) - expected.red()) <= 6 && std::abs(qGreen(shown) - expected.green()) <= 6 &&
           std::abs(qBlue(shown) - expected.blue()) <= 6;
}

} // namespace

TEST(PopoverScreenshot, CornersShowTheWindowBehindWithoutACompositor) {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs a real X server";
    ASSERT_FALSE(CompositingManager::isRunning()) << "a bare X server composites nothing";
    const QColor green(40, 160, 80);
    QWidget backdrop;
    backdrop.setAutoFillBackground(true);
    QPalette palette = backdrop.palette();
    palette.setColor(QPalette::Window, green);
    backdrop.setPalette(palette);
    backdrop.setGeometry(40, 40, 420, 320);
    backdrop.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&backdrop));

    const auto menu = PopoverMenuController::create(
        QList<MenuItemPtr>{MenuItem::create(QStringLiteral("Garden"), nullptr, QStringLiteral("pick:")),
                           MenuItem::create(QStringLiteral("Trips and travel"), nullptr, QStringLiteral("pick:"))},
        nullptr);
    auto *popup = new PopoverMenuPopup(menu, &backdrop);
    popup->present(&backdrop, QRect(160, 20, 100, 20));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
    // Exposed is not yet drawn: wait until the screen shows the popup's own
    // middle (its corners are what the test looks at).
    QImage screen;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        screen = backdrop.screen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
        const QImage alone = popup->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QPoint middle(popup->width() / 2, popup->height() / 2);
        const qreal ratio = alone.devicePixelRatio();
        return popoverScreenNear(screen.pixel(popup->mapToGlobal(middle)),
                                 QColor(alone.pixel(QPoint(int(middle.x() * ratio), int(middle.y() * ratio)))));
    }, 5000));
    const QString folder = qEnvironmentVariable("ONDRIX_TEST_BINARY_DIR", QDir::currentPath()) + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    EXPECT_TRUE(screen.copy(QRect(backdrop.mapToGlobal(QPoint(0, 0)), backdrop.size())).save(folder + QStringLiteral("/popover-corners.png")));

    const int top = PopoverMenuPopup::arrowHeight;
    const int right = popup->width() - 1;
    const int bottom = popup->height() - 1;
    const struct {
        const char *name;
        QPoint point;
    } outside[] = {
        {"top-left corner", QPoint(0, top)},
        {"top-right corner", QPoint(right, top)},
        {"bottom-left corner", QPoint(0, bottom)},
        {"bottom-right corner", QPoint(right, bottom)},
        {"beside the arrow", QPoint(2, 2)},
    };
    for (const auto &probe : outside) {
        const QRgb shown = screen.pixel(popup->mapToGlobal(probe.point));
        EXPECT_TRUE(popoverScreenNear(shown, green)) << probe.name << ": " << qRed(shown) << ',' << qGreen(shown) << ',' << qBlue(shown);
    }
    EXPECT_FALSE(popoverScreenNear(screen.pixel(popup->mapToGlobal(QPoint(popup->width() / 2, top + 20))), green))
        << "inside its outline the popup is drawn";
    popup->close();
}

// A compositor announces itself by owning the selection; the check follows
// it as it comes and goes.
TEST(PopoverScreenshot, TheCompositingSelectionOwnerIsTheCompositor) {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs a real X server";
    xcb_connection_t *connection = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    const QByteArray name = CompositingManager::selectionName();
    xcb_intern_atom_reply_t *atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(name.size()), name.constData()), nullptr);
    ASSERT_NE(atom, nullptr);
    const xcb_atom_t selection = atom->atom;
    std::free(atom);

    EXPECT_FALSE(CompositingManager::isRunning());
    {
        QWidget compositor;
        xcb_set_selection_owner(connection, xcb_window_t(compositor.winId()), selection, XCB_CURRENT_TIME);
        EXPECT_TRUE(CompositingManager::isRunning());
    }
    EXPECT_FALSE(CompositingManager::isRunning()) << "the owner's window is gone";
}
