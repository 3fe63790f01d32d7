/*
 * Checks SystemCalendar values: defaults, dictionary round trip, color parsing, equality, order
 * and description. The color is stored as text and colorValue derives the components from it.
 * Order goes by title first and then by identifier.
 */
#include "LibraryManager/Models/SystemParts/SystemCalendar.h"

#include <gtest/gtest.h>
#include "Core/FoundationBundle.h"
#include "OrvexFoundation/Text/Localization.h"
#include "Support/TestSupport.h"
#include "Modules/Library/LibraryManager/Models/EnglishLocale.h"

using namespace ondrix;

TEST(SystemCalendarTests, NewCalendarIsUntitledEnabledAndEditable) {
    const SystemCalendar calendar;
    EXPECT_EQ(calendar.storeIdentifier(), QStringLiteral("System"));
    EXPECT_EQ(calendar.title(), orvex::localized(QStringLiteral("calendarManager.untitledCalendar"), foundationBundle()));
    EXPECT_TRUE(calendar.isEnabled());
    EXPECT_TRUE(calendar.isEditable());
    EXPECT_FALSE(calendar.markedDeleted());
    EXPECT_FALSE(calendar.isHidden());
    // Without a color text there is no color value either; no fallback color is supplied.
    EXPECT_EQ(calendar.color(), std::nullopt);
    EXPECT_EQ(calendar.colorValue(), std::nullopt);
    EXPECT_EQ(calendar.type(), std::nullopt);
    EXPECT_EQ(calendar.source(), std::nullopt);
    EXPECT_EQ(calendar.sourceIdentifier(), std::nullopt);
    EXPECT_EQ(calendar.deviceIdentifier(), std::nullopt);
    EXPECT_EQ(calendar.localIdentifier(), std::nullopt);
}

TEST(SystemCalendarTests, RoundTripsThroughItsPropertyDictionary) {
    SystemCalendar calendar(QStringLiteral("C"), QStringLiteral("Work"));
    calendar.setDeviceIdentifier(QStringLiteral("D"));
    calendar.setLocalIdentifier(QStringLiteral("L"));
    calendar.setColor(QStringLiteral("#102030"));
    calendar.setType(3);
    calendar.setSource(QStringLiteral("iCloud"));
    calendar.setSourceIdentifier(QStringLiteral("S"));
    // The four flags are set to the opposite of their defaults, so a flag lost on the round trip
    // would fall back and fail the comparison.
    calendar.setIsEnabled(false);
    calendar.setIsEditable(false);
    calendar.setMarkedDeleted(true);
    calendar.setIsHidden(true);
    for (const SystemCalendar &c : {SystemCalendar(), calendar}) {
        const QVariantMap dictionary = c.propertyDictionary();
        // Unset properties keep their key, so the default and the filled calendar give the same
        // count.
        EXPECT_EQ(dictionary.size(), 13);
        EXPECT_EQ(SystemCalendar::withPropertyDictionary(dictionary), c) << c.description().toStdString();
    }
    // "#102030" splits into the hex pairs 10, 20 and 30, which are 16, 32 and 48, each divided by
    // 255.
    EXPECT_EQ(calendar.colorValue(), orvex::Color(16 / 255.0, 32 / 255.0, 48 / 255.0));
}

TEST(SystemCalendarTests, EqualityOrderAndDescription) {
    const testsupport::EnglishLocale english;
    // Both get generated identifiers, so equal titles do not make them equal, and the identifiers
    // alone decide the order.
    const SystemCalendar a(std::nullopt, QStringLiteral("Same"));
    const SystemCalendar b(std::nullopt, QStringLiteral("Same"));
    EXPECT_NE(a, b);
    EXPECT_EQ(a < b, a.identifier() < b.identifier());
    EXPECT_NE(a < b, b < a);

    SystemCalendar disabled = a;
    // The copy keeps its identifier and differs in one flag, which is enough for inequality while
    // the hash stays the same.
    disabled.setIsEnabled(false);
    EXPECT_NE(disabled, a);
    EXPECT_EQ(qHash(disabled), qHash(a));

    // By identifier "a" would come first; the number in the title decides before that.
    EXPECT_TRUE(SystemCalendar(QStringLiteral("z"), QStringLiteral("Cal 2")) <
                SystemCalendar(QStringLiteral("a"), QStringLiteral("Cal 10")));
    EXPECT_EQ(SystemCalendar(QStringLiteral("X"), QStringLiteral("Y")).description(), QStringLiteral("Calendar - X: 'Y'."));
}
