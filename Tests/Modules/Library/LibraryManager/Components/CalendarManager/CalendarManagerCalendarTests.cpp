/*
 * Checks how a CalendarManagerCalendar comes about, by default construction, from a StoredCalendar
 * and from a property dictionary, and how calendars are copied, compared and ordered. The stored()
 * helper makes the store's side, and a table of such calendars runs through one common set of
 * checks. Identifiers matter throughout: a calendar made without one gets its own, and calendars
 * with the same title are ordered by it.
 */
#include <gtest/gtest.h>
#include "LibraryManager/Components/CalendarManager/CalendarManagerCalendar.h"
#include "Platform/CalendarStore/StoredCalendar.h"

using ondrix::CalendarManagerCalendar;
using platform::CalendarEntityMask;
using platform::StoredCalendar;
using platform::StoredCalendarType;

namespace {

// The source identifier is built from the calendar's own, so L gets SRC-L. The colour is left
// unset, which is why the cases in the table expect none.
StoredCalendar stored(const QString &identifier, StoredCalendarType type, const QString &sourceTitle,
                      platform::CalendarEntityMasks kinds = CalendarEntityMask::event, bool writable = true) {
    StoredCalendar calendar;
    calendar.calendarIdentifier = identifier;
    calendar.title = QStringLiteral("Work");
    calendar.type = type;
    calendar.source = {QStringLiteral("SRC-") + identifier, sourceTitle};
    calendar.allowedEntityTypes = kinds;
    calendar.allowsContentModifications = writable;
    return calendar;
}

} // namespace

TEST(CalendarManagerCalendarTests, freshCalendarsDifferOnlyInTheirIdentifiers) {
    const CalendarManagerCalendar a;
    const CalendarManagerCalendar b;
    // Each default construction makes a new identifier, so even two untouched calendars are
    // unequal.
    EXPECT_NE(a.identifier(), b.identifier());
    EXPECT_NE(a, b);
    CalendarManagerCalendar sameIdentifier = b;
    sameIdentifier.setIdentifier(a.identifier());
    EXPECT_EQ(sameIdentifier, a);
    EXPECT_TRUE(a.isEnabled());
}

TEST(CalendarManagerCalendarTests, aStoreCalendarBecomesCapabilitiesSourceAndColour) {
    struct Case {
        const char *name;
        StoredCalendar calendar;
        // Empty when the calendar has no source; the source identifier is then expected to be
        // missing as well.
        std::optional<QString> sourceTitle;
        bool events, reminders, eventChanges, reminderChanges;
    };
    StoredCalendar sourceless = stored(QStringLiteral("N"), StoredCalendarType::local, QString());
    // Clears the source that stored() filled in. Its empty texts must turn into missing values,
    // not into an empty title.
    sourceless.source = {};
    // The title "Default" is replaced by "On This Computer" for a local calendar only; CalDAV
    // keeps it. Changing items of a kind takes both that kind and a writable calendar: the
    // read-only one holds events and reminders but allows changes to neither.
    const QList<Case> cases = {
        {"local default source", stored(QStringLiteral("L"), StoredCalendarType::local, QStringLiteral("Default")),
         QStringLiteral("On This Computer"), true, false, true, false},
        {"CalDAV default source", stored(QStringLiteral("C"), StoredCalendarType::calDAV, QStringLiteral("Default")),
         QStringLiteral("Default"), true, false, true, false},
        {"no source", sourceless, std::nullopt, true, false, true, false},
        {"reminder list", stored(QStringLiteral("R"), StoredCalendarType::local, QStringLiteral("Home"),
                                 CalendarEntityMask::reminder),
         QStringLiteral("Home"), false, true, false, true},
        {"read-only, both kinds", stored(QStringLiteral("B"), StoredCalendarType::subscription, QStringLiteral("Web"),
                                         CalendarEntityMask::event | CalendarEntityMask::reminder, false),
         QStringLiteral("Web"), true, true, false, false},
    };
    for (const Case &testCase : cases) {
        const CalendarManagerCalendar calendar(testCase.calendar);
        EXPECT_EQ(calendar.identifier(), testCase.calendar.calendarIdentifier) << testCase.name;
        EXPECT_EQ(calendar.sourceTitle(), testCase.sourceTitle) << testCase.name;
        EXPECT_EQ(calendar.sourceIdentifier().has_value(), testCase.sourceTitle.has_value()) << testCase.name;
        EXPECT_EQ(calendar.canContainEvents(), testCase.events) << testCase.name;
        EXPECT_EQ(calendar.canContainReminders(), testCase.reminders) << testCase.name;
        EXPECT_EQ(calendar.allowsEventModification(), testCase.eventChanges) << testCase.name;
        EXPECT_EQ(calendar.allowsReminderModification(), testCase.reminderChanges) << testCase.name;
        EXPECT_TRUE(calendar.isEnabled()) << testCase.name;
        EXPECT_FALSE(calendar.color()) << testCase.name;
        EXPECT_FALSE(calendar.colorValue()) << testCase.name;
    }
    StoredCalendar coloured = stored(QStringLiteral("K"), StoredCalendarType::local, QStringLiteral("S"));
    coloured.color = QStringLiteral("#ff8000");
    // The colour text is brought to upper case when it is taken from the store.
    EXPECT_EQ(CalendarManagerCalendar(coloured).color(), QStringLiteral("#FF8000"));
    EXPECT_TRUE(CalendarManagerCalendar(coloured).colorValue());
}

TEST(CalendarManagerCalendarTests, theDictionaryRoundTripsAndMissingKeysKeepTheDefaults) {
    CalendarManagerCalendar calendar(stored(QStringLiteral("A1"), StoredCalendarType::calDAV, QStringLiteral("S")));
    // False differs from the default, so a dictionary that lost this key would read back as
    // enabled.
    calendar.setIsEnabled(false);
    calendar.setColor(QStringLiteral("#102030"));
    EXPECT_EQ(CalendarManagerCalendar::withPropertyDictionary(calendar.propertyDictionary()), calendar);

    QVariantMap withoutEnabled = calendar.propertyDictionary();
    withoutEnabled.remove(QStringLiteral("isEnabled"));
    // The calendar was switched off, yet without the key it reads as on: a missing value falls
    // back to the default.
    EXPECT_TRUE(CalendarManagerCalendar::withPropertyDictionary(withoutEnabled).isEnabled());

    QVariantMap withoutIdentifier = calendar.propertyDictionary();
    withoutIdentifier.remove(QStringLiteral("identifier"));
    // A missing identifier is made anew, as for a fresh calendar, so the result can no longer be
    // matched with A1.
    EXPECT_FALSE(CalendarManagerCalendar::withPropertyDictionary(withoutIdentifier).identifier().isEmpty());
    EXPECT_NE(CalendarManagerCalendar::withPropertyDictionary(withoutIdentifier).identifier(), QStringLiteral("A1"));

    QVariantMap futureType = calendar.propertyDictionary();
    futureType.insert(QStringLiteral("type"), 9);
    // The type's number is carried through as it stands instead of being rejected or mapped to
    // another kind.
    EXPECT_EQ(int(CalendarManagerCalendar::withPropertyDictionary(futureType).type()), 9);
}

TEST(CalendarManagerCalendarTests, copiesAreIndependentAndEqualityHashingAndOrderFollowTheRules) {
    CalendarManagerCalendar original;
    original.setIdentifier(QStringLiteral("A1"));
    original.setTitle(QStringLiteral("Work"));
    CalendarManagerCalendar copy = original;
    // A copy shares its data until one side is written to. The setter below must detach the copy
    // first, or the original's title would change with it.
    EXPECT_TRUE(copy.sharesStorage(original));
    copy.setTitle(QStringLiteral("Home"));
    EXPECT_EQ(original.title(), QStringLiteral("Work"));
    EXPECT_NE(copy, original);
    // Calendars that differ only in title are unequal but share a hash. That is allowed: equal
    // calendars need equal hashes, while unequal ones may collide.
    EXPECT_EQ(qHash(copy), qHash(original));
    EXPECT_EQ(original.description(), QStringLiteral("Calendar - A1: 'Work'."));

    CalendarManagerCalendar two = original;
    two.setTitle(QStringLiteral("Work 2"));
    CalendarManagerCalendar ten = original;
    ten.setTitle(QStringLiteral("Work 10"));
    // Digits in titles are compared as numbers, so 2 comes before 10; a plain text comparison
    // would put "Work 10" first.
    EXPECT_LT(two, ten);
    CalendarManagerCalendar sameTitle = original;
    sameTitle.setIdentifier(QStringLiteral("B1"));
    // With equal titles the identifier decides, here A1 before B1, so the order does not depend on
    // how the calendars were listed.
    EXPECT_LT(original, sameTitle);
    // Sorting needs a strict order, in which nothing comes before itself.
    EXPECT_FALSE(original < original);
}

TEST(CalendarManagerCalendarTests, eachKindOfCalendarHasItsName) {
    EXPECT_EQ(ondrix::name(StoredCalendarType::calDAV), QStringLiteral("CalDAV"));
    EXPECT_EQ(ondrix::name(StoredCalendarType::local), QStringLiteral("Local"));
    // A number outside the known kinds gets a name too, which matters because reading a dictionary
    // lets such numbers through.
    EXPECT_EQ(ondrix::name(StoredCalendarType(42)), QStringLiteral("Unknown"));
}
