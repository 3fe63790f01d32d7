#include "Sources/Overlay/SharingOverlayView.h"

#include <QDir>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>
#include "OndrixMacEditor/Themes/ThemeManager.h"
#include "Sources/Overlay/ParachuteEmitter.h"
#include "Sources/Overlay/ParachuteImages.h"
#include "Sources/Overlay/SharingOverlayBackgroundView.h"
#include "Support/TestSupport.h"

using namespace ondrix;
using Category = DecodedItem::Category;

TEST(ParachuteEmitterTests, GroupsStartTogetherWithTheirRandomSpacingAndTime) {
    const ParachuteEmitter emitter(7, 500, false, [](const QString &) { return true; });
    const auto &sources = emitter.sources();
    ASSERT_EQ(sources.size(), 8);
    const QList<QList<int>> groups{{0, 1, 2}, {3, 4}, {5, 6, 7}};
    double previousEnd = -1;
    for (const auto &group : groups) {
        const auto &first = sources.at(group.first());
        EXPECT_GE(first.position.x(), 500 - 40);
        EXPECT_LE(first.position.x(), 500 - 30);
        EXPECT_GE(first.position.y(), -350);
        EXPECT_LE(first.position.y(), -200);
        EXPECT_GE(first.lifetime, 40);
        EXPECT_LE(first.lifetime, 55);
        if (previousEnd >= 0) {
            EXPECT_GE(first.beginTime - previousEnd, 15 + 1);  // a pause between groups
        }
        for (int i = 1; i < group.size(); ++i) {
            const auto &before = sources.at(group.at(i - 1));
            const auto &source = sources.at(group.at(i));
            EXPECT_GE(source.position.x() - before.position.x(), 40);
            EXPECT_LE(source.position.x() - before.position.x(), 60);
            EXPECT_EQ(source.position.y(), first.position.y());
            EXPECT_EQ(source.lifetime, first.lifetime);
            EXPECT_GE(source.beginTime - before.beginTime, 1);
            EXPECT_LE(source.beginTime - before.beginTime, 5);
        }
        previousEnd = sources.at(group.last()).beginTime;
    }
    // The same seed gives the same sky; the particles rise and fade.
    const ParachuteEmitter again(7, 500, false, [](const QString &) { return true; });
    EXPECT_EQ(again.sources().at(5).position, sources.at(5).position);
    const auto ofFirst = [&](double time) {
        QList<ParachuteParticle> particles;
        for (const auto &particle : emitter.particles(time))
            if (particle.imageName == sources.at(0).imageName)
                particles.append(particle);
        return particles;
    };
    const auto early = ofFirst(0.5);
    const auto later = ofFirst(11);
    ASSERT_EQ(early.size(), 1);
    ASSERT_EQ(later.size(), 1);
    EXPECT_GT(later.at(0).position.y(), early.at(0).position.y());
    EXPECT_LT(later.at(0).alpha, early.at(0).alpha);
    EXPECT_LT(later.at(0).scale, early.at(0).scale);
}

TEST(ParachuteEmitterTests, AGroupWithoutImagesStillTakesItsPause) {
    const auto withoutFirstGroup = [](const QString &name) { return !ParachuteEmitter::imageGroups(false).at(0).contains(name); };
    const ParachuteEmitter emitter(3, 500, false, withoutFirstGroup);
    ASSERT_EQ(emitter.sources().size(), 5);
    EXPECT_GE(emitter.sources().at(0).beginTime, 15);
    EXPECT_LE(emitter.sources().at(0).beginTime, 20);
    const ParachuteEmitter dark(3, 500, true, &ParachuteImages::exists);
    EXPECT_EQ(dark.sources().at(0).imageName, QStringLiteral("parachute_audio_dark"));
    EXPECT_FALSE(ParachuteImages::exists(QStringLiteral("parachute_unknown")));
}

TEST(SharingOverlayTests, TitleNamesWhatWasShared) {
    EXPECT_EQ(SharingOverlayView::titleFor({}), QStringLiteral("Where should this go?"));
    EXPECT_EQ(SharingOverlayView::titleFor({Category::url, Category::url, Category::url}), QStringLiteral("Where should these 3 links go?"));
    EXPECT_EQ(SharingOverlayView::titleFor({Category::url, Category::image}), QStringLiteral("Where should these 2 items go?"));
}

TEST(SharingOverlayTests, OverlayShowsParachutesAndFadesAway) {
    ThemeManager::shared().setAlwaysUsesSystemTheme(false);
    ThemeManager::shared().updateTheme(true);
    QWidget host;
    host.resize(600, 500);
    host.show();
    auto *overlay = SharingOverlayView::present(host);
    EXPECT_EQ(overlay->geometry(), QRect(0, 0, 600, 405));
    // The first frame shows the title on the plain background; the landscape follows.
    EXPECT_FALSE(overlay->hasScene());
    EXPECT_EQ(dynamic_cast<Parachutable *>(overlay->backgroundView()), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return overlay->hasScene(); }, 3000));
    EXPECT_FLOAT_EQ(overlay->progress(), 0.23f);
    auto *scene = dynamic_cast<Parachutable *>(overlay->backgroundView());
    ASSERT_TRUE(scene);
    ASSERT_TRUE(scene->showParachutes());
    // Drops again from a fixed seed: some random drops put every canopy
    // outside the picture at the moment grabbed below.
    scene->setShowParachutes(false);
    scene->setParachuteSeed(1);
    scene->setShowParachutes(true);
    overlay->updateTitle({});
    EXPECT_EQ(overlay->titleLabel()->text(), QStringLiteral("Where should this go?"));
    overlay->updateTitle({Category::text});
    EXPECT_EQ(overlay->titleLabel()->text(), QStringLiteral("Where should this text go?"));

    scene->parachutesLayer()->setTime(60);
    const QImage picture = host.grab().toImage();
    const QString folder = qEnvironmentVariable("ONDRIX_OVERLAY_SHEET");
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        EXPECT_TRUE(picture.save(QDir(folder).filePath(QStringLiteral("SharingOverlay.png"))));
    }
    // Parachute canopies show in the light scene's orange.
    int canopyPixels = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QColor pixel = picture.pixelColor(x, y);
            canopyPixels += pixel.red() > 230 && pixel.green() > 80 && pixel.green() < 140 && pixel.blue() < 60;
        }
    EXPECT_GT(canopyPixels, 10);
    // The parachutes keep covering the landscape when it changes size, also
    // before their next frame is painted.
    QWidget *landscape = scene->parachutesLayer()->parentWidget();
    ASSERT_NE(landscape, nullptr);
    landscape->resize(landscape->size() + QSize(40, 30));
    EXPECT_EQ(scene->parachutesLayer()->geometry(), landscape->rect());
    scene->setShowParachutes(false);
    EXPECT_FALSE(scene->showParachutes());

    bool removed = false;
    overlay->remove([&removed] { removed = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return removed; }, 3000));
}
