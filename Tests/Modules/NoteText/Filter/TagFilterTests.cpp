/*
 * Checks a filter that selects notes by the tags they own, matching the tag's name and, if asked,
 * its value as well. The selection test writes tags with texts, numbers and dates through the
 * database fixture and applies filters to a given set of notes. The other tests work on filter
 * values alone: the conditions chosen for each kind of value, the short and long descriptions, the
 * search terms and the stored dictionary. The same rule runs through them: a value takes part only
 * together with a condition of its own.
 */
#include "Filter/TagFilter.h"

#include <gtest/gtest.h>
#include "Core/FoundationBundle.h"
#include "FilterDatabaseFixture.h"
#include "Models/CalendarManagerReminder.h"
#include "OrvexFoundation/Dates/Day.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryComparison.h"
#include "OrvexFoundation/Text/Localization.h"
#include "Platform/Dates/TimeZone.h"
#include "Platform/Values/Value.h"

using namespace ondrix;
using C = FilterCondition;
using filtertests::ids;

namespace {

class TagFilterTests : public filtertests::FilterDatabaseFixture {};

// Without a due date the reminder has no dates set here, which is the case the selection test
// relies on.
CalendarManagerReminder reminderTitled(const QString &title, std::optional<platform::Date> due = std::nullopt) {
    CalendarManagerReminder reminder;
    reminder.setIdentifier(QStringLiteral("R"));
    reminder.setTitle(title);
    reminder.setDueDate(due);
    return reminder;
}

} // namespace

TEST_F(TagFilterTests, SelectsTheGivenNotesOwningAMatchingTag) {
    const platform::TimeZone zone = platform::TimeZone::current();
    const orvex::Day today = orvex::Day::today(zone);
    writeTag("t1", "Urgent", std::nullopt, "plain");
    writeTag("t2", "CAF\xC3\x89", TagValue::text(s("Open")), "cafe");
    writeTag("t3", "points", TagValue::number(3), "three");
    writeTag("t4", "points", TagValue::number(5), "five");
    // Both due tags sit at noon, which keeps them clear of the day boundaries used by the
    // comparisons below.
    writeTag("t5", "due", TagValue::date(today.noon(zone)), "dueToday");
    writeTag("t6", "due", TagValue::date(today.addingDays(2).noon(zone)), "dueLater");
    // Its name matches the "URGENT" case, but its note is left out of the given set, so it must
    // not be selected.
    writeTag("t7", "urgent", std::nullopt, "outside");
    const QSet<Section> given = filtertests::notes({"plain", "cafe", "three", "five", "dueToday", "dueLater"});

    // A value given without a value condition has no effect, so "points" with 3 still selects both
    // notes. With a condition, name and value must both match: greaterThan 3 leaves only the note
    // holding 5. The relative day 0 with lessThanOrEqualTo accepts a tag at noon today. A reminder
    // without dates stands for the start of today, so with greaterThanOrEqualTo both noon tags
    // pass. An ordering on a name, or startsWith on a number, selects nothing.
    const struct { const char *name; TagFilter filter; QSet<QString> expected; } cases[] = {
        {"name in any case", TagFilter::tag(s("URGENT"), C::equalTo), ids({"plain"})}, // "outside" is not given
        {"name without diacritics", TagFilter::tag(s("cafe"), C::contains), ids({"cafe"})},
        {"ordering name matches nothing", TagFilter::tag(s("points"), C::greaterThan), {}},
        {"value without condition is ignored", TagFilter::tag(s("points"), C::equalTo, TagValue::number(3)),
         ids({"three", "five"})},
        {"number equal", TagFilter::tag(s("points"), C::equalTo, TagValue::number(3), C::contains), ids({"three"})},
        {"number greater", TagFilter::tag(s("points"), C::equalTo, TagValue::number(3), C::greaterThan), ids({"five"})},
        {"number starts with", TagFilter::tag(s("points"), C::equalTo, TagValue::number(3), C::startsWith), {}},
        {"text value", TagFilter::tag(s("cafe"), C::equalTo, TagValue::text(s("open")), C::equalTo), ids({"cafe"})},
        {"today or before", TagFilter::tag(s("due"), C::equalTo, TagValue::relativeDay(0), C::lessThanOrEqualTo),
         ids({"dueToday"})},
        {"after a date", TagFilter::tag(s("due"), C::equalTo, TagValue::date(today.noon(zone)), C::greaterThan),
         ids({"dueLater"})},
        {"reminder without dates compares with the start of today",
         TagFilter::tag(s("due"), C::equalTo, TagValue::reminder(reminderTitled(s("x"))), C::greaterThanOrEqualTo),
         ids({"dueToday", "dueLater"})},
    };
    for (const auto &c : cases)
        EXPECT_EQ(filtertests::sorted(selected(c.filter, given)), filtertests::sorted(c.expected)) << c.name;
}

TEST_F(TagFilterTests, FiltersForTypedTagsTakeTheirConditionsFromTheValue) {
    // Without a value the name is matched loosely, with contains; any value here makes it an exact
    // match. The value's condition depends on its kind: texts and numbers must be equal, dates and
    // relative days accept that day or earlier, and reminders accept their date or later.
    const struct { std::optional<TagValue> value; FilterCondition condition; std::optional<FilterCondition> valueCondition; } cases[] = {
        {std::nullopt, C::contains, std::nullopt},
        {TagValue::text(s("a")), C::equalTo, C::equalTo},
        {TagValue::number(1), C::equalTo, C::equalTo},
        {TagValue::date(platform::Date()), C::equalTo, C::lessThanOrEqualTo},
        {TagValue::relativeDay(-1), C::equalTo, C::lessThanOrEqualTo},
        {TagValue::reminder(reminderTitled(s("r"))), C::equalTo, C::greaterThanOrEqualTo},
    };
    for (const auto &c : cases) {
        const TagFilter filter = TagFilter::withNameAndValue(s("n"), c.value);
        EXPECT_EQ(filter.condition(), c.condition);
        EXPECT_EQ(filter.valueCondition(), c.valueCondition);
        EXPECT_EQ(filter.value(), c.value);
    }
}

TEST_F(TagFilterTests, DescriptionsTermsAndStoredForm) {
    const auto localizedText = [](const char *key, const QVariantList &arguments) {
        return orvex::localized(QString::fromLatin1(key), arguments, foundationBundle());
    };
    // The short "#name" and "#name(value)" forms appear only for plain conditions; others use a
    // localized pattern that spells the conditions out. With contains on the name, the value is
    // left out even though it has a condition. A long reminder title is cut: of 40 letters, 30
    // remain, followed by an ellipsis character.
    const struct { const char *name; TagFilter filter; QString expected; } cases[] = {
        {"name is", TagFilter::tag(s("work"), C::equalTo), s("#work")},
        {"value without condition", TagFilter::tag(s("work"), C::equalTo, TagValue::text(s("x"))), s("#work")},
        {"name other", TagFilter::tag(s("work"), C::notEqualTo),
         localizedText("filters.tagNameFilter", {localizedDescription(C::notEqualTo), s("work")})},
        {"value contains hides the value", TagFilter::tag(s("work"), C::contains, TagValue::text(s("x")), C::equalTo), s("#work")},
        {"value is", TagFilter::tag(s("work"), C::equalTo, TagValue::text(s("x")), C::equalTo), s("#work(x)")},
        {"value other", TagFilter::tag(s("work"), C::startsWith, TagValue::number(2), C::lessThan),
         localizedText("filters.tagNameAndValueFilter", {localizedDescription(C::startsWith), s("work"),
                                                         localizedDescription(C::lessThan), TagValue::number(2).stringValue()})},
        {"reminder title cut", TagFilter::tag(s("r"), C::equalTo, TagValue::reminder(reminderTitled(QString(40, QLatin1Char('a')))),
                                              C::equalTo),
         s("#r(") + QString(30, QLatin1Char('a')) + QChar(0x2026) + s(")")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.filter.minimumDescription(), c.expected) << c.name;

    // The name is split into lowercased words. The value "work" repeats one of them, and the set
    // holds it once, so two terms are expected.
    EXPECT_EQ(TagFilter::tag(s("Big Work"), C::equalTo, TagValue::text(s("work")), C::equalTo).matchingTerms(),
              (QSet<SearchTerm>{SearchTerm::tag(s("big")), SearchTerm::tag(s("work"))}));
    // A date value adds no term; only the tag name does.
    EXPECT_EQ(TagFilter::tag(s("due"), C::equalTo, TagValue::date(platform::Date()), C::equalTo).matchingTerms(),
              QSet<SearchTerm>{SearchTerm::tag(s("due"))});

    // Without a value, both value keys are left out of the dictionary instead of being written as
    // empty entries.
    const TagFilter plain = TagFilter::tag(s("work"), C::contains);
    EXPECT_FALSE(plain.propertyDictionary().contains(s("value")));
    EXPECT_FALSE(plain.propertyDictionary().contains(s("valueCondition")));
    EXPECT_EQ(TagFilter::withPropertyDictionary(plain.propertyDictionary()), plain);
    const TagFilter valued = TagFilter::tag(s("work"), C::equalTo, TagValue::number(2), C::greaterThan);
    EXPECT_EQ(TagFilter::withPropertyDictionary(valued.propertyDictionary()), valued);

    // Damage to the value part is tolerated: a value text that cannot be read here and an unknown
    // condition "bigger" both become absent, and the filter still reads with its name part.
    QVariantMap unparsable = valued.propertyDictionary();
    unparsable.insert(s("value"), s("reminder-identifier:R1"));
    unparsable.insert(s("valueCondition"), s("bigger"));
    const std::optional<TagFilter> read = TagFilter::withPropertyDictionary(unparsable);
    // This has to be an ASSERT, as the lines below dereference the optional.
    ASSERT_TRUE(read);
    EXPECT_EQ(read->value(), std::nullopt);
    EXPECT_EQ(read->valueCondition(), std::nullopt);
    // An unknown property falls back to an empty tag name with contains, much like the default of
    // the other filters.
    QVariantMap other = plain.propertyDictionary();
    other.insert(s("property"), s("name"));
    EXPECT_EQ(TagFilter::withPropertyDictionary(other), TagFilter::tag(QString(), C::contains));
    // The fallback has a limit: a condition that is a number and not a text is refused even when
    // the property is unknown.
    other.insert(s("condition"), 0);
    EXPECT_EQ(TagFilter::withPropertyDictionary(other), std::nullopt);
}
