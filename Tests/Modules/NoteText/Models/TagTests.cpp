/*
 * Exercises Tag, a named marker with an optional typed value: its defaults, dictionary form,
 * equality, ordering, texts and three-way merge. Most cases start from `tagWithValue`, which fixes
 * the identifiers so that only the value or name varies. The dictionary cases cover writing,
 * reading back and reading entries that clash or have the wrong kind; a value is stored under a
 * key for its kind, and a reminder fills several keys at once. Copies share storage until one is
 * changed, so round trips also check that the tag read back is a separate object before comparing
 * it.
 */
#include "Models/Tag.h"

#include <QSet>
#include <cmath>
#include <gtest/gtest.h>
#include "Modules/NoteText/Models/ModelTestSupport.h"
#include "OrvexFoundation/Merging/MergeContext.h"
#include "OrvexFoundation/PropertyDictionary/PropertyValue.h"
#include "OrvexFoundation/Core/RawRepresentable.h"
#include "Support/TestSupport.h"

namespace ondrix {
// GoogleTest finds this by argument-dependent lookup, so it has to stand in the namespace of Tag.
// Failed comparisons then print the tag's description instead of its raw bytes.
inline void PrintTo(const Tag &tag, std::ostream *os) { *os << tag.description().toStdString(); }
} // namespace ondrix

using namespace ondrix;

namespace {

const QStringList valueKeys = {"textValue", "dateValue", "numberValue", "reminderValue", "relativeDayValue"};

// Returns the keys in the order of valueKeys and not in the map's sorted order, so expected lists
// have to follow that order too. A key counts as soon as it is present, even if it holds a nil
// marker.
QStringList valueKeysIn(const QVariantMap &dictionary) {
    QStringList found;
    for (const QString &key : valueKeys) {
        if (dictionary.contains(key))
            found.append(key);
    }
    return found;
}

// Due on 2021-03-04 at 09:00 UTC, with no completion date, so it counts as open until a test
// completes it.
CalendarManagerReminder dueReminder() {
    CalendarManagerReminder reminder;
    reminder.setIdentifier("R-1");
    reminder.setTitle("Call back");
    reminder.setDueDate(platform::Date::withTimeIntervalSince1970(1614848400.0));
    reminder.setCalendarIdentifier("LIST");
    return reminder;
}

Tag tagWithValue(const std::optional<TagValue> &value, const QString &name = "priority") {
    return Tag(QStringLiteral("T-1"), name, value, QStringLiteral("P-1"), QStringLiteral("S-1"));
}

} // namespace

TEST(TagTests, TheStoredDictionaryReadsAndIsWrittenBackUnchanged) {
    modeltests::expectStoredDictionaryReadsAndWritesBackUnchanged<Tag>(QStringLiteral("Tag"));
}

TEST(TagTests, TagTypesReadOnlyTheirExactRawValues) {
    EXPECT_EQ(orvex::fromRawValue<Tag::TagType>("reminder"), Tag::TagType::reminder);
    EXPECT_EQ(orvex::fromRawValue<Tag::TagType>("Reminder"), std::nullopt);
}

TEST(TagTests, ANewTagHasAFreshUpperCaseIdentifierAndNothingElse) {
    const Tag tag;
    EXPECT_EQ(tag.identifier().size(), 36);
    // Covers the letters of the generated identifier: digits and hyphens are unaffected by
    // toUpper, so any lower-case letter would show up as a difference.
    EXPECT_EQ(tag.identifier(), tag.identifier().toUpper());
    EXPECT_NE(Tag().identifier(), tag.identifier());
    EXPECT_EQ(tag.name(), QString());
    EXPECT_FALSE(tag.value());
    EXPECT_FALSE(tag.storeIdentifier() || tag.parentIdentifier() || tag.sectionIdentifier() || tag.templateIdentifier());
    EXPECT_FALSE(tag.markedDeleted());

    // Passing no identifier makes the constructor generate one, as the default constructor does.
    const Tag made(std::nullopt, "star", std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(made.identifier().size(), 36);
    EXPECT_EQ(made.name(), "star");
}

TEST(TagTests, TypeAndInlineFollowNameAndParents) {
    // The type follows from the name alone, and in exact spelling: no value is set here, yet
    // "reminder" gives the reminder type and "Reminder" the standard one.
    EXPECT_EQ(tagWithValue(std::nullopt, "reminder").type(), Tag::TagType::reminder);
    EXPECT_EQ(tagWithValue(std::nullopt, "Reminder").type(), Tag::TagType::standard);

    const struct {
        std::optional<QString> parent;
        std::optional<QString> section;
        bool isInline;
    } cases[] = {
        {"P", "S", true}, {"S", "S", false}, {std::nullopt, std::nullopt, false},
        {std::nullopt, "S", true}, {"P", std::nullopt, true},
    };
    // A tag is inline exactly when parent and section identifiers differ. Two missing identifiers
    // count as equal, so such a tag is not inline, while one missing and one present do differ.
    for (const auto &c : cases) {
        const Tag tag(std::nullopt, "t", std::nullopt, c.parent, c.section);
        EXPECT_EQ(tag.isInline(), c.isInline) << c.parent.value_or("-").toStdString() << " "
                                              << c.section.value_or("-").toStdString();
    }
}

TEST(TagTests, DictionaryWritesTheValueUnderItsOwnKey) {
    const struct {
        std::optional<TagValue> value;
        QStringList keys;
    } cases[] = {
        {std::nullopt, {}},
        {TagValue::text("x"), {"textValue"}},
        {TagValue::date(platform::Date::withTimeIntervalSince1970(1614848400.0)), {"dateValue"}},
        {TagValue::number(2), {"numberValue"}},
        {TagValue::relativeDay(-1), {"relativeDayValue"}},
        {TagValue::reminder(dueReminder()), {"textValue", "dateValue", "numberValue", "reminderValue"}},
    };
    for (const auto &c : cases) {
        const QVariantMap dictionary = tagWithValue(c.value).propertyDictionary();
        // A tag without a value must write none of the value keys at all, while a reminder fills
        // four of them.
        EXPECT_EQ(valueKeysIn(dictionary), c.keys);
        EXPECT_EQ(dictionary.value("identifier").toString(), "T-1");
        EXPECT_TRUE(orvex::valueRepresentsNil(dictionary.value("storeIdentifier")));
    }
}

// Besides its own entry, a reminder is written as a text with its identifier, a date with its due
// date and a number for completion: 0 while open, 1 once it has a completion date.
TEST(TagTests, AReminderValueIsAlsoWrittenForReadersThatKnowNoReminders) {
    CalendarManagerReminder reminder = dueReminder();
    QVariantMap dictionary = tagWithValue(TagValue::reminder(reminder)).propertyDictionary();
    EXPECT_EQ(dictionary.value("textValue").toString(), "reminder-identifier:R-1");
    EXPECT_EQ(dictionary.value("numberValue").metaType().id(), QMetaType::LongLong);
    EXPECT_EQ(dictionary.value("numberValue").toLongLong(), 0);
    EXPECT_EQ(dictionary.value("reminderValue").toMap().value("identifier").toString(), "R-1");
    platform::Date due;
    // Asserted rather than expected, because the comparison below makes sense only if a date was
    // actually read.
    ASSERT_TRUE(orvex::readPropertyValue(dictionary.value("dateValue"), due));
    EXPECT_EQ(due, *reminder.dueDate());

    reminder.setCompletionDate(platform::Date::withTimeIntervalSince1970(1614850000.0));
    reminder.setDueDate(std::nullopt);
    dictionary = tagWithValue(TagValue::reminder(reminder)).propertyDictionary();
    EXPECT_EQ(dictionary.value("numberValue").toLongLong(), 1);
    // Without a due date the date entry must read as nil, so the earlier due date cannot linger in
    // it.
    EXPECT_TRUE(orvex::valueRepresentsNil(dictionary.value("dateValue")));
}

// The half second in the date and the fraction in the number must survive the trip. The NaN row
// works only because tag equality treats two NaN values as equal.
TEST(TagTests, EveryValueKindRoundTripsThroughTheDictionary) {
    const std::optional<TagValue> values[] = {
        std::nullopt,
        TagValue::text("x"),
        TagValue::date(platform::Date::withTimeIntervalSince1970(1614848400.5)),
        TagValue::number(2.5),
        TagValue::number(std::nan("")),
        TagValue::relativeDay(-3),
        TagValue::reminder(dueReminder()),
    };
    for (const auto &value : values) {
        Tag tag = tagWithValue(value);
        tag.setStoreIdentifier("D-1");
        tag.setTemplateIdentifier("TPL");
        tag.setMarkedDeleted(true);
        const Tag read = Tag::withPropertyDictionary(tag.propertyDictionary());
        EXPECT_FALSE(read.sharesStorage(tag));
        EXPECT_EQ(read, tag);
        EXPECT_EQ(read.value(), tag.value());
    }
}

// When several value entries are present, date and number each win over text. Kinds are matched
// strictly, with no conversion from the text "2", from true, or from 1.5 to a day offset; an entry
// of the wrong kind is passed over and the next usable one is taken.
TEST(TagTests, ReadingTriesTheValueKeysInOrder) {
    const QDateTime moment = QDateTime::fromSecsSinceEpoch(1614848400, Qt::UTC);
    const struct {
        const char *what;
        QVariantMap entries;
        std::optional<TagValue> expected;
    } cases[] = {
        {"date before text", {{"dateValue", moment}, {"textValue", "x"}},
         TagValue::date(*platform::Date::fromQDateTime(moment))},
        {"a text is no number", {{"numberValue", "2"}, {"textValue", "x"}}, TagValue::text("x")},
        {"number before text", {{"numberValue", 2.5}, {"textValue", "x"}}, TagValue::number(2.5)},
        {"integer numbers are numbers", {{"numberValue", qint64(3)}}, TagValue::number(3)},
        {"relative day last", {{"relativeDayValue", qint64(-2)}}, TagValue::relativeDay(-2)},
        {"a Boolean is no number", {{"numberValue", true}}, std::nullopt},
        {"a fraction is no day offset", {{"relativeDayValue", 1.5}}, std::nullopt},
        {"an unreadable reminder falls back to its due date", {{"reminderValue", "junk"}, {"dateValue", moment}},
         TagValue::date(*platform::Date::fromQDateTime(moment))},
        {"nil markers are no values", {{"dateValue", orvex::nilPlaceholder()}, {"textValue", orvex::nilPlaceholder()}},
         std::nullopt},
    };
    for (const auto &c : cases) {
        // Each row needs a new tag, because a value that is already set would keep the entries
        // from being read.
        Tag tag;
        tag.setPropertyValues(c.entries);
        EXPECT_EQ(tag.value(), c.expected) << c.what;
    }
}

// Text and date entries do not replace the number already held; a reminder entry does. To load
// another plain value from a dictionary, start from a tag without one.
TEST(TagTests, ReadingKeepsAnExistingValueUnlessAReminderComes) {
    Tag tag = tagWithValue(TagValue::number(1));
    tag.setPropertyValues({{"textValue", "x"}, {"dateValue", QDateTime::currentDateTimeUtc()}});
    EXPECT_EQ(tag.value(), TagValue::number(1));

    const CalendarManagerReminder reminder = dueReminder();
    tag.setPropertyValues({{"reminderValue", reminder.propertyDictionary()}});
    EXPECT_EQ(tag.value(), TagValue::reminder(reminder));
}

TEST(TagTests, ReadingLeavesFieldsWhoseEntriesAreMissingOrOfAnotherKind) {
    Tag tag = tagWithValue(std::nullopt);
    tag.setPropertyValues({{"identifier", 5}, {"name", QVariant()}, {"markedDeleted", "yes"}, {"unknown", 1}});
    EXPECT_EQ(tag.identifier(), "T-1");
    EXPECT_EQ(tag.name(), "priority");
    EXPECT_FALSE(tag.markedDeleted());
    // A nil marker is not the same as a missing or unusable entry: it clears the optional field,
    // here turning "P-1" into no parent.
    tag.setPropertyValues({{"parentIdentifier", orvex::nilPlaceholder()}});
    EXPECT_EQ(tag.parentIdentifier(), std::nullopt);
}

TEST(TagTests, EqualityComparesEveryFieldButHashingOnlyTheIdentifier) {
    const Tag tag = tagWithValue(TagValue::number(1));
    Tag other = tag;
    // The copy shares storage until setValue detaches it, which is why the original still holds 1
    // below.
    EXPECT_TRUE(other.sharesStorage(tag));
    other.setValue(TagValue::number(2));
    EXPECT_FALSE(other.sharesStorage(tag));
    EXPECT_EQ(tag.value(), TagValue::number(1));
    EXPECT_NE(other, tag);
    // Tags that differ only in value share a hash, so hash containers have to rely on equality to
    // tell them apart.
    EXPECT_EQ(qHash(other), qHash(tag));

    Tag renamed = tag;
    renamed.setIdentifier("T-2");
    EXPECT_NE(renamed, tag);
    // The second tag is rebuilt from the dictionary, so the set can merge the two only by
    // comparing hash and contents.
    EXPECT_EQ(QSet<Tag>({tag, Tag::withPropertyDictionary(tag.propertyDictionary())}).size(), 1);
}

TEST(TagTests, OrderIsByNameAsPeopleReadItThenByIdentifier) {
    modeltests::PinnedWorld world(modeltests::thursdayMorning());
    // The identifiers run against the names on purpose of the check: ordering by identifier would
    // put "Tag 10" first, and so would comparing characters, since '1' sorts before '2'. Only
    // reading the digits as numbers puts 2 before 10.
    const Tag two(QStringLiteral("B"), "Tag 2", std::nullopt, std::nullopt, std::nullopt);
    const Tag ten(QStringLiteral("A"), "Tag 10", std::nullopt, std::nullopt, std::nullopt);
    EXPECT_TRUE(two < ten);
    EXPECT_FALSE(ten < two);
    const Tag first(QStringLiteral("A"), "same", std::nullopt, std::nullopt, std::nullopt);
    const Tag second(QStringLiteral("B"), "same", std::nullopt, std::nullopt, std::nullopt);
    EXPECT_TRUE(first < second);
    EXPECT_FALSE(first < first);
    EXPECT_TRUE(first <= first);
    EXPECT_TRUE(second > first);
    EXPECT_TRUE(second >= first);
}

TEST(TagTests, TextsNameTheValueByItsCase) {
    // Without a value the text is just the name, with no empty parentheses; a whole number is
    // printed with a decimal, as 2.0.
    EXPECT_EQ(tagWithValue(std::nullopt).stringValue(), "priority");
    EXPECT_EQ(tagWithValue(TagValue::number(2)).stringValue(), "priority(number(2.0))");
    EXPECT_EQ(tagWithValue(TagValue::number(2)).description(), "Tag - T-1: priority - Optional(number(2.0))");
    EXPECT_EQ(tagWithValue(std::nullopt).description(), "Tag - T-1: priority - nil");
}

// The receiver and the first argument are the two sides, and the second argument is their common
// ancestor. If one side equals the ancestor, the other is taken whole, whichever of them is the
// receiver.
TEST(TagTests, MergeTakesTheChangedSideAndCombinesFieldsOnConflict) {
    const Tag ancestor = tagWithValue(TagValue::number(1));
    Tag renamed = ancestor;
    renamed.setName("renamed");
    Tag revalued = ancestor;
    revalued.setValue(TagValue::number(2));
    Tag deleted = ancestor;
    deleted.setMarkedDeleted(true);

    EXPECT_EQ(ancestor.merged(renamed, ancestor), renamed);
    EXPECT_EQ(renamed.merged(ancestor, ancestor), renamed);

    // Both sides differ from the ancestor, so the merge goes field by field: the name comes from
    // one side and the value 2 from the other.
    const Tag both = renamed.merged(revalued, ancestor);
    EXPECT_EQ(both.name(), "renamed");
    EXPECT_EQ(both.value(), TagValue::number(2));

    // Both sides changed the tag; only the counterpart deleted it.
    const Tag gone = renamed.merged(deleted, ancestor);
    EXPECT_TRUE(gone.markedDeleted());
    EXPECT_EQ(gone.name(), "renamed");
}

TEST(TagTests, AValueThatIsNotANumberStillEqualsItsCopy) {
    // NaN is unequal to itself under plain floating-point comparison. Compared that way, an
    // untouched tag would look changed against its own copy, and the merge below would see a
    // conflict where there is none.
    const Tag tag = tagWithValue(TagValue::number(std::nan("")));
    const Tag copy = Tag::withPropertyDictionary(tag.propertyDictionary());
    EXPECT_EQ(copy, tag);
    // Unchanged on one side, so the other side's rename wins without conflict.
    Tag renamed = copy;
    renamed.setName("renamed");
    EXPECT_EQ(tag.merged(renamed, copy).name(), "renamed");
}
