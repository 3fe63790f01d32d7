#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>
#include "OndrixMacEditor/TextEditor/ActionResponder.h"
#include "Sources/OndrixMacEditor/TextEditor/TextEditorTestSupport.h"

// The body editor's context menu over a real note, in a real window under
// the virtual X server in CI (offscreen otherwise). The menu is grabbed and
// drawn where it opened over the grab of the view.
// ONDRIX_CONTEXTMENU_SCREENSHOT names a file to keep the picture for a person.

using namespace texteditortest;
using platform::Range;

namespace {

int contextMenuScreenshotDarkPixels(const QImage &image, const QRect &area) {
    int dark = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (qGray(image.pixel(x, y)) < 110)
                ++dark;
        }
    }
    return dark;
}

} // namespace

TEST(TextViewScreenshot, TheContextMenuOverANoteShowsTheSelectionsTitlesAndStates) {
    QtSession session(bodyNote({QStringLiteral("Groceries for the weekend"), QStringLiteral("Milk, eggs and bread"),
                                QStringLiteral("Call the plumber about the sink")}),
                      QSize(520, 260));
    session.view->setWindowTitle(QStringLiteral("Note"));
    session.select(Range(0, 9)); // "Groceries"
    ASSERT_TRUE(QTest::qWaitForWindowExposed(session.view.get()));

    std::unique_ptr<QMenu> menu(session.view->makeContextMenu(nullptr));
    const QPoint at = session.view->mapToGlobal(QPoint(150, 40));
    menu->popup(at);
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 10000));
    QtSession::settle();

    QHash<QString, QAction *> items;
    for (QAction *item : menu->actions()) {
        if (!item->isSeparator())
            items.insert(MenuItemAction::selector(*item), item);
    }
    EXPECT_TRUE(items.value(QStringLiteral("cut:"))->isEnabled());
    EXPECT_TRUE(items.value(QStringLiteral("copy:"))->isEnabled());
    EXPECT_TRUE(items.value(QStringLiteral("paste:"))->isEnabled());
    EXPECT_EQ(items.value(QStringLiteral("splitSection:"))->text(), QStringLiteral("Move Selection to New Note"));
    EXPECT_FALSE(items.value(QStringLiteral("splitSection:"))->isEnabled()) << "nothing here splits notes";

    QImage picture = session.view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage menuPicture = menu->grab().toImage();
    const QPoint menuOrigin = session.view->mapFromGlobal(menu->pos());
    {
        QPainter painter(&picture);
        painter.drawImage(menuOrigin, menuPicture);
    }
    if (const QString path = qEnvironmentVariable("ONDRIX_CONTEXTMENU_SCREENSHOT"); !path.isEmpty())
        picture.save(path);

    const QRect menuArea = QRect(menuOrigin, menuPicture.size() / menuPicture.devicePixelRatio()).intersected(picture.rect());
    ASSERT_GT(menuArea.width(), 60);
    EXPECT_GT(contextMenuScreenshotDarkPixels(picture, menuArea), 100) << "the items' titles are drawn";
    // The note's first line shows left of the menu.
    EXPECT_GT(contextMenuScreenshotDarkPixels(picture, QRect(0, 0, std::min(140, menuArea.left()), 40)), 20);
    menu->close();
}
