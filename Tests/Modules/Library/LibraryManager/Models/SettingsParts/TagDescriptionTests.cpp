/*
 * Checks TagDescription: its defaults, the storing of its optional value as text, and its ordering
 * and hashing. The value tests write a description to a dictionary and read it back, which works
 * for numbers and texts but loses a reminder.
 */
#include "LibraryManager/Models/SettingsParts/TagDescription.h"

#include <gtest/gtest.h>
#include "Models/CalendarManagerReminder.h"
#include "Support/TestSupport.h"
#include "Modules/Library/LibraryManager/Models/EnglishLocale.h"

using namespace ondrix;

TEST(TagDescriptionTests, NewDescriptionIsAPlainTag) {
    const TagDescription description;
    EXPECT_EQ(description.identifier().size(), 36);
    EXPECT_EQ(description.name(), QStringLiteral("tag"));
    EXPECT_EQ(description.value(), std::nullopt);
    EXPECT_FALSE(description.autosummarize());
    EXPECT_EQ(TagDescription::withPropertyDictionary(description.propertyDictionary()), description);
}

TEST(TagDescriptionTests, ValueTravelsInItsTextForm) {
    TagDescription description;
    description.setName(QStringLiteral("estimate"));
    description.setValue(TagValue::number(2));
    description.setAutosummarize(true);
    const QVariantMap dictionary = description.propertyDictionary();
    // Ties the stored entry to stringValue(), the text that reading back starts from.
    EXPECT_EQ(dictionary.value(QStringLiteral("value")), QVariant(TagValue::number(2).stringValue()));
    const TagDescription read = TagDescription::withPropertyDictionary(dictionary);
    EXPECT_EQ(read, description);
    // The value must return as a number and not as a text that looks like one.
    EXPECT_EQ(read.value(), TagValue::number(2));

    description.setValue(TagValue::text(QStringLiteral("high")));
    EXPECT_EQ(TagDescription::withPropertyDictionary(description.propertyDictionary()).value(),
              TagValue::text(QStringLiteral("high")));
}

TEST(TagDescriptionTests, AReminderValueDoesNotSurviveItsTextForm) {
    TagDescription description;
    description.setValue(TagValue::reminder(CalendarManagerReminder()));
    const TagDescription read = TagDescription::withPropertyDictionary(description.propertyDictionary());
    // The value is dropped without an error and the rest is still read, so the copy merely differs
    // from its source.
    EXPECT_EQ(read.value(), std::nullopt);
    EXPECT_NE(read, description);
}

TEST(TagDescriptionTests, OrderByNameThenIdentifierAndHashByIdentifier) {
    const testsupport::EnglishLocale english;
    TagDescription a;
    a.setIdentifier(QStringLiteral("b"));
    a.setName(QStringLiteral("Tag 9"));
    TagDescription b;
    b.setIdentifier(QStringLiteral("a"));
    // The lower-case name shows that case does not decide. With case ignored, character order
    // would put "tag 10" first; comparing the digits as numbers puts 9 before 10.
    b.setName(QStringLiteral("tag 10"));
    EXPECT_TRUE(a < b);
    // With equal names the identifiers decide, and "a" precedes "b".
    b.setName(QStringLiteral("Tag 9"));
    EXPECT_TRUE(b < a);
    TagDescription c = a;
    c.setAutosummarize(true);
    EXPECT_NE(a, c);
    EXPECT_EQ(qHash(a), qHash(c));
}
