#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include "LibraryManager/Preferences/Preferences.h"
#include "OndrixMacEditor/BlurView.h"
#include "OndrixMacEditor/ClickTransparentTextField.h"
#include "OndrixMacEditor/ScrollView.h"
#include "OndrixMacEditor/SearchField.h"
#include "OndrixMacEditor/SidebarTableRowView.h"
#include "Sources/OndrixMacEditor/Themes/ThemeTestSupport.h"

using namespace ondrix;
using themetests::ScratchPreferences;

TEST(BlurView, FiltersFollowTheFlagVisibilityAndThePreference) {
    ScratchPreferences preferences;
    const struct {
        std::optional<bool> turnOff;
        bool enabled, hidden, blurred;
    } cases[] = {
        {std::nullopt, true, false, true}, {false, true, false, true}, {true, true, false, false},
        {std::nullopt, false, false, false}, {std::nullopt, true, true, false}, {true, false, false, false},
    };
    for (const auto &c : cases) {
        if (c.turnOff)
            Preferences::set(*c.turnOff, BlurView::turnOffVisualEffects());
        else
            Preferences::remove(BlurView::turnOffVisualEffects());
        BlurView view;
        EXPECT_FALSE(view.usesFilters());
        view.setVisible(!c.hidden);
        view.setFiltersAreEnabled(c.enabled);
        EXPECT_EQ(view.usesFilters(), c.blurred) << (c.turnOff ? int(*c.turnOff) : -1) << c.enabled << c.hidden;
    }
}

TEST(BlurView, FiltersAreRebuiltOnlyForNewValues) {
    ScratchPreferences preferences;
    BlurView view;
    view.show();
    view.setFiltersAreEnabled(true);
    ASSERT_EQ(view.backgroundFilters().size(), 2u);
    EXPECT_EQ(view.backgroundFilters()[0], (BlurView::Filter{QStringLiteral("CIGaussianBlur"), QStringLiteral("inputRadius"), 20.0}));
    EXPECT_EQ(view.backgroundFilters()[1], (BlurView::Filter{QStringLiteral("CIColorControls"), QStringLiteral("inputSaturation"), 2.0}));
    const int builds = view.filterBuilds();
    view.setBlurRadius(20.0f);
    view.setSaturationFactor(2.0f);
    view.setUseFasterBlur(false);
    view.setFiltersAreEnabled(true);
    view.setVisible(true);
    EXPECT_EQ(view.filterBuilds(), builds);
    view.setUseFasterBlur(true);
    EXPECT_EQ(view.backgroundFilters()[0].name, QStringLiteral("CIBoxBlur"));
    view.setVisible(false);
    EXPECT_FALSE(view.usesFilters());
    view.setVisible(true);
    EXPECT_TRUE(view.usesFilters());
}

TEST(ClickTransparentTextField, ClicksReachTheViewBeneath) {
    QWidget window;
    window.resize(100, 50);
    auto *beneath = new QPushButton(&window);
    beneath->setGeometry(0, 0, 100, 50);
    auto *label = new ClickTransparentTextField(&window);
    label->setText(QStringLiteral("Label"));
    label->setGeometry(0, 0, 100, 50);
    window.show();
    EXPECT_EQ(window.childAt(10, 10), beneath);
}

namespace {

class WheelCatcher : public QWidget {
public:
    int wheels = 0;
protected:
    void wheelEvent(QWheelEvent *) override { ++wheels; }
};

void wheel(QWidget *target) {
    QWheelEvent event(QPointF(10, 10), target->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(target, &event);
}

} // namespace

TEST(ScrollView, WithoutScrollingTheWheelGoesToTheParentAndScrollersStayOff) {
    WheelCatcher parent;
    parent.resize(200, 200);
    auto *view = new ScrollView(&parent);
    view->setGeometry(0, 0, 100, 100);
    auto *content = new QWidget;
    content->resize(100, 1000);
    view->setWidget(content);
    parent.show();

    wheel(view->viewport());
    EXPECT_EQ(parent.wheels, 0);
    EXPECT_GT(view->verticalScrollBar()->value(), 0);

    view->verticalScrollBar()->setValue(0);
    view->setEnableScrolling(false);
    EXPECT_EQ(view->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(view->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    wheel(view->viewport());
    EXPECT_EQ(parent.wheels, 1);
    EXPECT_EQ(view->verticalScrollBar()->value(), 0);

    view->setEnableScrolling(true);
    EXPECT_EQ(view->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_TRUE((ScrollView::vertical() & ScrollView::horizontal()) == ScrollView::ScrollDirections());
    EXPECT_EQ(int(ScrollView::vertical()), 12);
    EXPECT_EQ(int(ScrollView::horizontal()), 3);
}

TEST(ScrollView, DirectionReports) {
    QWidget window;
    auto *view = new ScrollView(&window);
    view->setGeometry(0, 0, 100, 100);
    auto *content = new QWidget;
    content->resize(1000, 1000);
    view->setWidget(content);
    window.show();
    view->setUpdateSeparationInterval(std::nullopt);
    QList<ScrollView::ScrollDirections> reports;
    view->setDidScrollHandler([&](ScrollView::ScrollDirections direction) { reports.append(direction); });

    view->didScroll();  // compares with itself
    view->verticalScrollBar()->setValue(50);
    view->didScroll();
    view->horizontalScrollBar()->setValue(30);
    view->verticalScrollBar()->setValue(10);
    view->didScroll();  // x wins
    view->horizontalScrollBar()->setValue(0);
    view->didScroll();
    content->resize(1000, 2000);
    view->verticalScrollBar()->setValue(40);
    view->didScroll();  // a size change is not a scroll
    const QList<ScrollView::ScrollDirections> expected = {
        {}, ScrollView::ScrollDirection::down, ScrollView::ScrollDirection::right, ScrollView::ScrollDirection::left};
    EXPECT_EQ(reports, expected);

    view->setSuppressScrollUpdates(true);
    view->verticalScrollBar()->setValue(0);
    view->didScroll();
    EXPECT_EQ(reports.size(), 4);
    EXPECT_TRUE(view->scrollingTimerName().startsWith(QStringLiteral("scrollview_didscroll_")));
    EXPECT_NE(view->scrollingTimerName(), ScrollView().scrollingTimerName());
}

TEST(ScrollView, ReportsAreSpacedByTheInterval) {
    QWidget window;
    auto *view = new ScrollView(&window);
    view->setGeometry(0, 0, 100, 100);
    auto *content = new QWidget;
    content->resize(100, 1000);
    view->setWidget(content);
    window.show();
    int reports = 0;
    view->setDidScrollHandler([&](ScrollView::ScrollDirections) { ++reports; });
    for (int step = 1; step <= 5; ++step) {
        view->verticalScrollBar()->setValue(step * 10);
        view->didScroll();
    }
    EXPECT_EQ(reports, 1);
    // The held-back report comes once the interval has passed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return reports >= 2; }, 10000));
    EXPECT_EQ(reports, 2);
}

TEST(SearchField, ClearingByButtonOrEscapeCallsTheHandlerOnce) {
    ScratchPreferences preferences;
    QWidget window;
    window.resize(200, 40);
    auto *field = new SearchField(&window);
    field->setGeometry(10, 5, 180, 24);
    window.show();
    int cancels = 0;
    field->setCancelHandler([&] { ++cancels; });

    QTest::keyClicks(field, QStringLiteral("tag"));
    field->repaint();
    EXPECT_TRUE(field->isCancelButtonShown());
    EXPECT_EQ(field->cancelButton()->parentWidget(), &window);
    EXPECT_EQ(field->cancelButton()->geometry().right(), field->geometry().right() - 2);

    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_EQ(cancels, 1);
    field->repaint();
    EXPECT_FALSE(field->isCancelButtonShown());

    QTest::keyClicks(field, QStringLiteral("x"));
    field->repaint();
    field->cancelButton()->click();
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_EQ(cancels, 2);

    field->setShowCancelButtonPermanently(true);
    field->repaint();
    EXPECT_TRUE(field->isCancelButtonShown());
}

TEST(SearchField, PlaceholderIsCentredInItsColour) {
    ScratchPreferences preferences;
    SearchField field;
    field.resize(200, 24);
    EXPECT_EQ(field.placeholder(), QStringLiteral("Search"));
    field.setPlaceholderText(QStringLiteral("Find a note"));
    field.setPlaceholderColor(Color(1, 0, 0));
    const QImage shown = field.grab().toImage();
    int redColumnsLeft = 0, redColumnsRight = 0;
    for (int x = 0; x < shown.width(); ++x) {
        for (int y = 0; y < shown.height(); ++y) {
            const QColor pixel = shown.pixelColor(x, y);
            if (pixel.red() > 200 && pixel.green() < 80 && pixel.blue() < 80) {
                (x < shown.width() / 2 ? redColumnsLeft : redColumnsRight)++;
                break;
            }
        }
    }
    EXPECT_GT(redColumnsLeft, 10);
    EXPECT_NEAR(redColumnsLeft, redColumnsRight, 12);
}

TEST(SidebarClassicTableRowView, TheListIsFocusedWhenTheFocusIsInsideItsActiveWindow) {
    QWidget window;
    auto *list = new QTableView(&window);
    list->setGeometry(0, 0, 100, 100);
    auto *inside = new QLineEdit(list);
    auto *outside = new QLineEdit(&window);
    outside->setGeometry(0, 110, 100, 20);
    window.resize(100, 140);
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window))
        GTEST_SKIP() << "this display does not activate windows";
    outside->setFocus();
    EXPECT_FALSE(SidebarClassicTableRowView::isListFocused(list));
    inside->setFocus();
    EXPECT_TRUE(SidebarClassicTableRowView::isListFocused(list));
    list->setFocus();
    EXPECT_TRUE(SidebarClassicTableRowView::isListFocused(list));
    EXPECT_EQ(SidebarClassicTableRowView::dropFrame(QRectF(0, 0, 100, 24)), QRectF(1, 1, 98, 22));
}
