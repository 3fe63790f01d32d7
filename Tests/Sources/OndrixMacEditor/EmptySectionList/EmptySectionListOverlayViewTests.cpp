#include <QDateTime>
#include <QFrame>
#include <QLabel>
#include <QSlider>
#include <QSignalSpy>
#include <QTimeZone>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "OndrixMacEditor/EmptySectionList/EmptySectionListKiteExportView.h"
#include "OndrixMacEditor/EmptySectionList/EmptySectionListKiteExportView_dark.h"
#include "OndrixMacEditor/EmptySectionList/EmptySectionListOverlayView.h"
#include "OndrixMacEditor/EmptySectionList/SceneLayer.h"
#include "OndrixMacEditor/EmptySectionList/TimeZoneLocations.h"
#include "OndrixMacEditor/Themes/ThemeManager.h"
#include "Sources/OndrixMacEditor/Themes/ThemeTestSupport.h"

using namespace ondrix;
using namespace themetests;

namespace {

platform::Date berlinTime(int year, int month, int day, int hour, int minute, int second = 0) {
    return *platform::Date::fromQDateTime(
        QDateTime(QDate(year, month, day), QTime(hour, minute, second), QTimeZone(QByteArrayLiteral("Europe/Berlin"))));
}

class OverlayTests : public ::testing::Test {
protected:
    OverlayTests() {
        window.resize(600, 500);
        overlay = new EmptySectionListOverlayView(manager, *platform::TimeZone::withIdentifier(QStringLiteral("Europe/Berlin")),
                                                  locations, &window);
        overlay->resize(600, 500);
    }
    ~OverlayTests() override { platform::Date::setNowProvider(nullptr); }

    [[nodiscard]] LandscapeView *scene() const { return qobject_cast<LandscapeView *>(overlay->backgroundView()); }

    ScratchPreferences preferences;
    std::shared_ptr<FakeSystemAppearance> desktop = std::make_shared<FakeSystemAppearance>();
    ThemeManager manager{desktop};
    TimeZoneLocations locations = *TimeZoneLocations::withJSON(QByteArrayLiteral(R"({"Europe/Berlin":[52.52,13.40]})"));
    QWidget window;
    EmptySectionListOverlayView *overlay;
};

} // namespace

TEST_F(OverlayTests, SetUpShowsTheLightSceneAtItsOwnProgressAndSchedulesNothing) {
    EXPECT_TRUE(qobject_cast<EmptySectionListOverlayBackgroundView *>(overlay->backgroundView()));
    EXPECT_FLOAT_EQ(scene()->progress(), 0.2f);
    EXPECT_EQ(overlay->refreshTimer(), nullptr);
    EXPECT_TRUE(overlay->progressSlider()->isHidden());
    EXPECT_TRUE(overlay->dateTextField()->isHidden());
    EXPECT_FALSE(overlay->titleLabel()->text().isEmpty());
    EXPECT_TRUE(overlay->refreshTimerName().startsWith(QStringLiteral("sectionlist_controller_refresh_")));
}

TEST_F(OverlayTests, SettingTheDateSetsProgressMoonAndTheNextRefresh) {
    platform::Date::setNowProvider([] { return berlinTime(2026, 3, 20, 12, 14, 15); });
    // Berlin lies 13.4° east of its zone's meridian: solar noon is at about 12:14.
    const platform::Date noonish = berlinTime(2026, 3, 20, 12, 14);
    overlay->setDate(noonish);
    EXPECT_NEAR(overlay->progress(), overlay->sceneProgress(), 1e-6);
    EXPECT_NEAR(scene()->progress(), 0.7, 0.01);
    EXPECT_NEAR(overlay->moonphase(), moonIllumination(noonish).phase, 1e-12);
    const SceneLayer *phase = scene()->rootLayer().layerWithName(QStringLiteral("MoonPhase"));
    EXPECT_DOUBLE_EQ(phase->position.x(), overlay->moonPhaseLayerOffset());
    EXPECT_DOUBLE_EQ(phase->position.y(), 60);
    EXPECT_DOUBLE_EQ(scene()->rootLayer().layerWithName(QStringLiteral("MoonPhaseReflection"))->position.x(),
                     overlay->moonPhaseLayerOffset());
    ASSERT_NE(overlay->refreshTimer(), nullptr);
    EXPECT_EQ(overlay->refreshTimer()->interval(), 45 * 1000);
    EXPECT_FALSE(overlay->dateTextField()->text().isEmpty());
}

TEST_F(OverlayTests, WithoutAutoRefreshNothingIsScheduled) {
    overlay->setAutoRefresh(false);
    overlay->setDate(berlinTime(2026, 3, 20, 9, 0));
    EXPECT_EQ(overlay->refreshTimer(), nullptr);
}

TEST_F(OverlayTests, TheRefreshSetsTheDateToNowWhileTheOverlayIsInAWindow) {
    platform::Date::setNowProvider([] { return berlinTime(2026, 3, 20, 13, 0, 59); });
    overlay->setDate(berlinTime(2026, 3, 20, 13, 0));
    ASSERT_NE(overlay->refreshTimer(), nullptr);
    EXPECT_EQ(overlay->refreshTimer()->interval(), 1000);
    platform::Date::setNowProvider([] { return berlinTime(2026, 3, 20, 22, 0, 0); });
    // The timer fires about a second later; a loaded machine may take longer.
    EXPECT_TRUE(QTest::qWaitFor([&] { return overlay->date() == berlinTime(2026, 3, 20, 22, 0, 0); }, 10000));
    EXPECT_EQ(overlay->date(), berlinTime(2026, 3, 20, 22, 0, 0));
    EXPECT_GT(overlay->progress(), 1.0f);
}

TEST_F(OverlayTests, ADarkThemeSwapsInTheDarkSceneOnce) {
    desktop->dark = true;
    manager.updateTheme(true);
    auto *dark = qobject_cast<EmptySectionListOverlayDarkBackgroundView *>(overlay->backgroundView());
    ASSERT_NE(dark, nullptr);
    EXPECT_EQ(dark->parentWidget(), static_cast<QWidget *>(overlay->backgroundContainer()));
    EXPECT_EQ(overlay->backgroundViewForCurrentTheme(), nullptr);
    overlay->applyCurrentTheme();
    EXPECT_EQ(overlay->backgroundView(), dark);
    // The theme change also re-evaluated the scene for now.
    EXPECT_NEAR(dark->progress(), overlay->sceneProgress(), 1e-6);

    desktop->dark = false;
    manager.updateTheme(true);
    EXPECT_TRUE(qobject_cast<EmptySectionListOverlayBackgroundView *>(overlay->backgroundView()));
}

TEST_F(OverlayTests, TheBackgroundFollowsTheTheme) {
    EXPECT_EQ(overlay->backgroundContainer()->palette().color(QPalette::Window), QColor(Qt::white));
    desktop->dark = true;
    manager.updateTheme(true);
    EXPECT_LT(overlay->backgroundContainer()->palette().color(QPalette::Window).lightnessF(), 0.3);
}
