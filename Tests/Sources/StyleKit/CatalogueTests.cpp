#include <gtest/gtest.h>

#include <QSet>

#include "StyleKit/Graphics/RecordingContext.h"
#include "StyleKit/StyleKit.h"
#include "StyleKit/StyleKitImage.h"
#include "GlyphTestSupport.h"

using namespace ondrix;

TEST(CatalogueTests, EveryNameRoundTripsAndDarkTwinsShareTheirCanvas) {
    const auto &all = StyleKitImage::allCases();
    ASSERT_EQ(all.size(), 355u);
    int twins = 0;
    QSet<QString> names;
    for (const StyleKitImage image : all) {
        const QString name = image.rawValue();
        names.insert(name);
        const auto back = StyleKitImage::fromRawValue(name);
        ASSERT_TRUE(back.has_value()) << name.toStdString();
        EXPECT_EQ(*back, image);
        if (name.endsWith(QLatin1String("_dark"))) {
            ++twins;
            const auto light = StyleKitImage::fromRawValue(name.chopped(5));
            ASSERT_TRUE(light.has_value()) << name.toStdString();
            EXPECT_EQ(light->canvasSize(), image.canvasSize()) << name.toStdString();
        }
    }
    EXPECT_EQ(names.size(), 355);
    EXPECT_EQ(twins, 87);
    EXPECT_FALSE(StyleKitImage::fromRawValue(u"dots_dark").has_value());  // a light name without twin
}

TEST(CatalogueTests, NamesAreExactAndCaseSensitive) {
    for (const char *text : {"UpArrow", "upArrow ", " upArrow", "", "uparrow", "upArrow_dark"})
        EXPECT_FALSE(StyleKitImage::fromRawValue(QString::fromLatin1(text)).has_value()) << text;
    EXPECT_EQ(StyleKitImage::fromRawValue(u"upArrow"), StyleKitImage(StyleKitImage::upArrow));
}

TEST(CatalogueTests, CanvasWidthAndHeightAreKeptApart) {
    const struct { StyleKitImage image; double width, height; } cases[] = {
        {StyleKitImage::toggleSplitViewButtonLeft, 16, 80},
        {StyleKitImage::toggleSplitViewButtonRight, 16, 80},
        {StyleKitImage::dragHandle, 80, 12},
        {StyleKitImage::upArrow, 32, 32},
        {StyleKitImage::linkedReminder_dark, 32, 34},
        {StyleKitImage::createReminder, 34, 32},
        {StyleKitImage::touchbarSubscript, 55, 50},
        {StyleKitImage::supportHowTo, 64, 64},
        {StyleKitImage::simpleDot, 34, 34},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.image.canvasSize(), QSizeF(c.width, c.height)) << c.image.rawValue().toStdString();
}

TEST(CatalogueTests, MessageNamesFollowTheLabels) {
    const auto &methods = StyleKit::methods();
    ASSERT_EQ(methods.size(), 403u);
    int withArguments = 0;
    for (const auto &m : methods) {
        if (!m.parameterKinds.isEmpty())
            ++withArguments;
    }
    EXPECT_EQ(withArguments, 48);
    const struct { const char *name; const char *message; const char *imageMessage; } cases[] = {
        {"upArrow", "drawUpArrow", "imageOfUpArrow"},
        {"info_dark", "drawInfo_dark", "imageOfInfo_dark"},
        {"sortAscending", "drawSortAscendingWithInactiveColor:activeColor:", "imageOfSortAscendingWithInactiveColor:activeColor:"},
        {"calendarWithDate", "drawCalendarWithDateWithDayNumber:weekDay:", "imageOfCalendarWithDateWithDayNumber:weekDay:"},
        {"calendarLink", "drawCalendarLinkWithDayInMonth:", "imageOfCalendarLinkWithDayInMonth:"},
        {"upcomingDot", "drawUpcomingDotWithRingScale:dotScale:innerRingScale:checkmarkDotScale:checkmarkScale:checkmarkRingScale:",
         "imageOfUpcomingDotWithRingScale:dotScale:innerRingScale:checkmarkDotScale:checkmarkScale:checkmarkRingScale:"},
    };
    for (const auto &c : cases) {
        const auto *method = glyphtest::methodNamed(QString::fromLatin1(c.name));
        ASSERT_NE(method, nullptr) << c.name;
        EXPECT_EQ(method->messageName, QString::fromLatin1(c.message));
        EXPECT_EQ(method->imageMessageName, QString::fromLatin1(c.imageMessage));
    }
}

TEST(CatalogueTests, EveryMessageEntryResolvesAndRefusesWrongArguments) {
    RecordingContext context;
    CurrentGraphicsContext current(context);
    for (const auto &m : StyleKit::methods()) {
        const MessageArguments arguments = glyphtest::defaultArguments(m);
        EXPECT_TRUE(StyleKit::perform(m.messageName, arguments)) << m.messageName.toStdString();
        EXPECT_NE(StyleKit::imageForMessage(m.imageMessageName, arguments), nullptr) << m.imageMessageName.toStdString();
        if (!m.parameterKinds.isEmpty()) {
            EXPECT_FALSE(StyleKit::perform(m.messageName, {})) << m.messageName.toStdString();
        }
    }
    EXPECT_FALSE(StyleKit::perform(u"drawNothing"));
    EXPECT_FALSE(StyleKit::perform(u"drawCalendarLinkWithDayInMonth:", {QStringLiteral("6")}));
    EXPECT_EQ(StyleKit::imageForMessage(u"imageOfNothing"), nullptr);
}

TEST(CatalogueTests, ImageDrawReachesTheMethodOfItsCapitalisedName) {
    for (const StyleKitImage image : StyleKitImage::allCases()) {
        RecordingContext direct, byMessage;
        {
            CurrentGraphicsContext current(direct);
            image.draw();
        }
        {
            CurrentGraphicsContext current(byMessage);
            const QString name = image.rawValue();
            ASSERT_TRUE(StyleKit::perform(QStringLiteral("draw") + name.left(1).toUpper() + name.mid(1)));
        }
        EXPECT_EQ(direct.lines(), byMessage.lines()) << image.rawValue().toStdString();
    }
}

TEST(CatalogueTests, ABooleanMessageArgumentIsTrueForAnyNonZeroNumber) {
    const auto *project = glyphtest::methodNamed(QStringLiteral("project"));
    ASSERT_NE(project, nullptr);
    RecordingContext withTrue, withTwo;
    {
        CurrentGraphicsContext current(withTrue);
        StyleKit::perform(project->messageName, {StyleKit::accentColor(), StyleKit::accentColor(), 3.0, true});
    }
    {
        CurrentGraphicsContext current(withTwo);
        StyleKit::perform(project->messageName, {StyleKit::accentColor(), StyleKit::accentColor(), 3.0, 2.0});
    }
    EXPECT_EQ(withTrue.lines(), withTwo.lines());
}

TEST(CatalogueTests, OnlyTheStarButtonsImageMovesTheOrigin) {
    for (const auto &method : StyleKit::methods()) {
        const QPointF expected = method.name == QLatin1String("starButton") ? QPointF(12, 11) : QPointF();
        EXPECT_EQ(method.imageOrigin, expected) << method.name.toStdString();
    }
}

// Every name of the catalogue draws something: no body is left blank, and
// each paints ink on its canvas with its default arguments.
TEST(CatalogueTests, EveryDrawMethodHasABodyThatPaints) {
    for (const auto &method : StyleKit::methods()) {
        EXPECT_TRUE(method.isDrawn) << method.name.toStdString();
        const QImage image = glyphtest::renderMethod(method, glyphtest::defaultArguments(method), 1);
        EXPECT_FALSE(glyphtest::inkBounds(image, 1, method.canvasSize.height()).isEmpty()) << method.name.toStdString();
    }
}
