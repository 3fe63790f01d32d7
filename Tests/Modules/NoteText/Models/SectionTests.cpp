/*
 * Exercises the note model held in Section: its defaults, status flags, schedule, paragraphs,
 * equality, ordering and conversion to and from a property dictionary. Most cases build a section
 * through `note`, change it with setters and compare what the getters then report. Two mechanisms
 * run through many of them: copies share storage until one is written, and day ranges are cached
 * in that storage until a date is set. Because day ranges also depend on the current time zone,
 * the schedule cases that compute them first create a PinnedWorld, and some switch the default
 * zone midway. Paragraphs take over the identifiers of the section they are put into, so the order
 * of setter calls matters.
 */
#include "Models/Section.h"

#include <QDateTime>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <gtest/gtest.h>
#include <thread>
#include <vector>
#include "Core/FoundationBundle.h"
#include "Models/CalendarManagerEvent.h"
#include "Models/InlineMetadata.h"
#include "Models/SectionPasteboardType.h"
#include "Modules/NoteText/Models/ModelTestSupport.h"
#include "OrvexFoundation/Core/RawRepresentable.h"
#include "OrvexFoundation/Dates/DayRange.h"
#include "OrvexFoundation/PropertyDictionary/JSONValue.h"
#include "OrvexFoundation/PropertyDictionary/PropertyValue.h"
#include "OrvexFoundation/Text/Localization.h"
#include "Platform/Values/AttributedString.h"
#include "Support/TestSupport.h"
#include "Models/ParagraphStyle.h"

using namespace ondrix;
using modeltests::PinnedWorld;
using platform::Date;

namespace {

// The tag gets neither a parent, a section nor a store identifier, so the identifiers that later
// cases find on it must have been put there by the section.
Paragraph sectionParagraph(const QString &identifier, const QString &text = "Text", float priority = 0) {
    Paragraph value = Paragraph::withText(platform::AttributedString(text), ParagraphStyle());
    value.setIdentifier(identifier);
    value.setPriority(priority);
    value.setTags({Tag(identifier + "-T", "tag", std::nullopt, std::nullopt, std::nullopt)});
    return value;
}

// Both identifiers are set before the paragraphs, because setParagraphs stamps the paragraphs with
// the identifiers the section has at that moment. With setIdentifier moved last, the paragraphs
// would keep the section's generated identifier instead of "S".
Section note(const QString &identifier = "S", const QList<Paragraph> &paragraphs = {sectionParagraph("P1"), sectionParagraph("P2", "More", 1)}) {
    Section section;
    section.setIdentifier(identifier);
    section.setStoreIdentifier("D");
    section.setParagraphs(paragraphs);
    return section;
}

// Expected texts come from the same bundle lookup as the model's, so the comparisons do not depend
// on the wording or language of the strings.
QString localized(const char *key) { return orvex::localized(QString::fromLatin1(key), foundationBundle()); }

/// Midnight in Berlin of 2021-03-04 (a Thursday), as UTC seconds since 1970.
Date berlinMidnight(int dayOffset = 0) { return Date::withTimeIntervalSince1970(1614812400.0 + dayOffset * 86400.0); }

} // namespace

TEST(SectionTests, TheStoredDictionaryReadsAndIsWrittenBackUnchanged) {
    modeltests::expectStoredDictionaryReadsAndWritesBackUnchanged<Section>(QStringLiteral("Section"));
}

// Raw values convert only on an exact match: 1 lies between the cases 0 and 50 and yields nothing,
// and a capital S in the pasteboard name is enough to make it unknown.
TEST(SectionTests, TypeAndPasteboardRawValues) {
    EXPECT_EQ(orvex::fromRawValue<SectionType>(qint16(0)), SectionType::onTheOndrix);
    EXPECT_EQ(orvex::fromRawValue<SectionType>(qint16(50)), SectionType::regular);
    EXPECT_EQ(orvex::fromRawValue<SectionType>(qint16(1)), std::nullopt);
    EXPECT_EQ(description(SectionType::regular), "Regular");
    EXPECT_EQ(description(SectionType::onTheOndrix), localized("models.onTheOndrixSectionDescription"));
    EXPECT_EQ(rawValue(SectionPasteboardType::Item), "com.tarvelo.ondrix.section");
    EXPECT_EQ(type(SectionPasteboardType::Item), "com.tarvelo.ondrix.section");
    EXPECT_EQ(orvex::fromRawValue<SectionPasteboardType>("com.tarvelo.ondrix.section"), SectionPasteboardType::Item);
    EXPECT_EQ(orvex::fromRawValue<SectionPasteboardType>("com.tarvelo.ondrix.Section"), std::nullopt);
}

TEST(SectionTests, ANewNoteIsOnTheOndrixWithTheDefaultTitle) {
    const Section section;
    EXPECT_EQ(section.type(), SectionType::onTheOndrix);
    EXPECT_EQ(rawValue(section.type()), 0);
    EXPECT_FALSE(section.isCompleted());
    EXPECT_EQ(section.priority(), 0.0f);
    EXPECT_EQ(section.title(), localized("models.defaultNoteTitle"));
    // If the lookup merely echoed a missing key, the comparison above would still pass; this line
    // rules that out.
    EXPECT_NE(section.title(), "models.defaultNoteTitle");
    // 36 characters is the length of a UUID written with hyphens. The next line checks that a
    // second section gets a different one.
    EXPECT_EQ(section.identifier().size(), 36);
    EXPECT_NE(Section().identifier(), section.identifier());
    EXPECT_FALSE(section.startDate() || section.dayRange());
}

// Each of the two setters removes the other's flag when it sets its own, while the completed flag
// is independent: it survives when footnote is switched off.
TEST(SectionTests, PinnedAndFootnoteClearEachOther) {
    Section section;
    section.setIsFootnote(true);
    section.setIsPinned(true);
    EXPECT_EQ(section.status(), SectionStatus::pinned);
    section.setIsFootnote(true);
    EXPECT_EQ(section.status(), SectionStatus::footnote);
    section.setIsCompleted(true);
    section.setIsFootnote(false);
    EXPECT_EQ(section.status(), SectionStatus::completed);
    // 5 is pinned (1) plus footnote (4). Assigning a whole status bypasses the mutual exclusion of
    // the single setters, so both flags can be present together, for example in stored data.
    section.setStatus(SectionStatus(5));
    EXPECT_TRUE(section.isPinned() && section.isFootnote());
}

// The raw value is a sum of flags: 1 pinned, 2 completed, 4 footnote. Combinations without a text
// of their own fall to the first row that fits: 5 reads as pinned, and 7 as pinned and completed,
// so pinned outranks footnote. 8 has none of the known flags and gives no text.
TEST(SectionTests, StatusDescriptionsByFirstMatchingRow) {
    const struct {
        qint64 raw;
        const char *key;
    } cases[] = {
        {0, nullptr},
        {1, "models.pinnedToTopSectionStatus"},
        {2, "models.doneSectionStatus"},
        {3, "models.pinnedToTopAndCompletedSectionStatus"},
        {4, "models.footnoteSectionStatus"},
        {5, "models.pinnedToTopSectionStatus"},
        {6, "models.footnoteAndCompletedSectionStatus"},
        {7, "models.pinnedToTopAndCompletedSectionStatus"},
        {8, nullptr},
    };
    // QString equality does not tell a null string from an empty one, so rows without a key accept
    // either.
    for (const auto &c : cases)
        EXPECT_EQ(SectionStatus(c.raw).description(), c.key ? localized(c.key) : QString()) << c.raw;
}

TEST(SectionTests, ParagraphsCarryTheNoteIdentifiers) {
    const Section section = note();
    for (const Paragraph &value : section.paragraphs()) {
        EXPECT_EQ(value.storeIdentifier(), "D");
        EXPECT_EQ(value.sectionIdentifier(), "S");
        EXPECT_EQ(value.tags().first().sectionIdentifier(), "S");
        EXPECT_EQ(value.tags().first().storeIdentifier(), "D");
    }
}

// Setting an equal store identifier must leave the paragraphs' storage alone, whereas a new one is
// written through to the paragraphs and on to their tags.
TEST(SectionTests, StoreIdentifierRestampsOnlyOnChange) {
    Section section = note();
    // This copy shares storage with the section's first paragraph. It shows first that nothing was
    // detached and later, by still saying "D", that restamping wrote to new storage.
    const Paragraph before = section.paragraphs().first();
    section.setStoreIdentifier(QStringLiteral("D"));
    EXPECT_TRUE(section.paragraphs().first().sharesStorage(before));

    section.setStoreIdentifier(QStringLiteral("D2"));
    for (const Paragraph &value : section.paragraphs()) {
        EXPECT_EQ(value.storeIdentifier(), "D2");
        EXPECT_EQ(value.tags().first().storeIdentifier(), "D2");
    }
    EXPECT_EQ(before.storeIdentifier(), "D");

    // The section identifier behaves differently from the store identifier: changing it does not
    // reach paragraphs already in the section, which keep "S" until they are set again.
    section.setIdentifier("S2");
    EXPECT_EQ(section.paragraphs().first().sectionIdentifier(), "S");
}

// Paragraphs that already carry the right identifiers must be taken as they are. Writing equal
// values into them regardless would detach each one and cost a copy.
TEST(SectionTests, SettingStampedParagraphsCopiesNoStorage) {
    Section section = note();
    const QList<Paragraph> stamped = section.paragraphs();
    Section other = section;
    other.setParagraphs(stamped);
    for (qsizetype i = 0; i < stamped.size(); ++i)
        EXPECT_TRUE(other.paragraphs().at(i).sharesStorage(stamped.at(i)));
}

TEST(SectionTests, AllDayNeedsWholeDaysOfTheRecordedZone) {
    PinnedWorld world(modeltests::thursdayMorning());
    Section section;
    section.setStartDate(berlinMidnight());
    EXPECT_FALSE(section.isAllDay()); // no end date

    // The last day of a range is included, while the end date is the midnight after it: 4 to 5
    // March becomes an end at midnight on 6 March, which is berlinMidnight(2).
    section.setDayRange(orvex::DayRange(orvex::Day(2021, 3, 4), orvex::Day(2021, 3, 5)));
    EXPECT_EQ(section.startDate(), berlinMidnight());
    EXPECT_EQ(section.endDate(), berlinMidnight(2));
    EXPECT_TRUE(section.isAllDay());
    EXPECT_EQ(section.dayRange(), orvex::DayRange(orvex::Day(2021, 3, 4), orvex::Day(2021, 3, 5)));

    // Writing a date empties the caches.
    section.setEndDate(berlinMidnight(1).addingTimeInterval(3600));
    // The end is now 01:00 on 5 March, not a midnight. A result left in the cache from the range
    // above would still say all day.
    EXPECT_FALSE(section.isAllDay());
    section.setDayRange(std::nullopt);
    EXPECT_FALSE(section.startDate() || section.endDate() || section.dayRange());
}

// One Tokyo day, 4 March, runs from 15:00 UTC on 3 March to 15:00 UTC on 4 March. In Los Angeles,
// eight hours behind UTC, that is 07:00 to 07:00, so the same two instants touch both 3 and 4
// March there.
TEST(SectionTests, RecordedZoneKeepsCalendarDaysWhenTheCurrentZoneChanges) {
    PinnedWorld world(modeltests::thursdayMorning(), "Asia/Tokyo");
    Section section;
    section.setTimeZoneIdentifier("Asia/Tokyo");
    section.setDayRange(orvex::DayRange(orvex::Day(2021, 3, 4)));
    EXPECT_TRUE(section.isAllDay());

    platform::TimeZone::setDefault(platform::TimeZone::withIdentifier("America/Los_Angeles"));
    // Going through the dictionary gives the copy storage of its own. A plain copy would share the
    // original's storage, including whatever was cached while Tokyo was the current zone.
    Section copy = Section::withPropertyDictionary(section.propertyDictionary());
    EXPECT_EQ(copy.dayRangeInRecordedTimeZone(), orvex::DayRange(orvex::Day(2021, 3, 4)));
    EXPECT_TRUE(copy.isAllDay());
    EXPECT_EQ(copy.dayRangeInCurrentTimeZone(), orvex::DayRange(orvex::Day(2021, 3, 3), orvex::Day(2021, 3, 4)));

    // A zone name that names nothing counts as the current zone.
    copy.setTimeZoneIdentifier("Nowhere/Atlantis");
    EXPECT_EQ(copy.timeZone(), std::nullopt);
    // The recorded range was 4 March alone a few lines up and must now equal the current zone's 3
    // to 4 March, so changing the zone name may not leave the earlier range in the cache.
    EXPECT_EQ(copy.dayRangeInRecordedTimeZone(), copy.dayRangeInCurrentTimeZone());
}

// The cache does not notice a change of the default zone: the second read still answers 4 March
// although London is now current. Code that needs the new zone's days has to set a date first.
TEST(SectionTests, CachedDayRangeKeepsTheZoneOfItsFirstReadUntilADateChanges) {
    PinnedWorld world(modeltests::thursdayMorning(), "Europe/Berlin");
    Section section;
    section.setStartDate(berlinMidnight().addingTimeInterval(1800)); // 00:30 Berlin, 23:30 the day before in London
    EXPECT_EQ(section.dayRangeInCurrentTimeZone(), orvex::DayRange(orvex::Day(2021, 3, 4)));
    platform::TimeZone::setDefault(platform::TimeZone::withIdentifier("Europe/London"));
    EXPECT_EQ(section.dayRangeInCurrentTimeZone(), orvex::DayRange(orvex::Day(2021, 3, 4)));
    // Writing back the very same date is enough to empty the cache, unlike setStoreIdentifier,
    // which does nothing for an equal value. 23:30 in London then falls on 3 March.
    section.setStartDate(section.startDate());
    EXPECT_EQ(section.dayRangeInCurrentTimeZone(), orvex::DayRange(orvex::Day(2021, 3, 3)));
}

// Reading a day range through a const section can write to storage that its copies share, so reads
// on different threads meet in the same cache. Six threads read copies of one section at once and
// must agree on the results.
TEST(SectionTests, CopiesSharingStorageFillTheCachesSafelyFromManyThreads) {
    PinnedWorld world(modeltests::thursdayMorning());
    for (int round = 0; round < 20; ++round) {
        // A new section per round starts with empty caches. Reusing one would let the threads
        // compete to fill them in the first round only.
        Section section;
        section.setTimeZoneIdentifier("Asia/Tokyo");
        // Offsets reach 21 days, 25 March, still before Berlin's clocks change on 28 March 2021,
        // so steps of 86400 seconds keep landing on midnight.
        section.setStartDate(berlinMidnight(round));
        section.setEndDate(berlinMidnight(round + 2));
        const Section shared = section;
        std::atomic<int> mismatches{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 6; ++t) {
            threads.emplace_back([&shared, &mismatches, t] {
                const Section copy = shared;
                // Odd threads ask for isAllDay first and even ones go straight to the ranges, so
                // the caches are reached in different orders. The answer must be false, because
                // midnight in Berlin is 08:00 in the recorded Tokyo zone.
                const bool allDay = (t % 2) ? copy.isAllDay() : false;
                const auto current = copy.dayRangeInCurrentTimeZone();
                const auto recorded = copy.dayRangeInRecordedTimeZone();
                if (!current || !recorded || allDay || current->numberOfDays() != 2)
                    mismatches.fetch_add(1);
                // Setting the title detaches this copy from storage that other threads may be
                // filling at that moment. The detached section must still report the same days.
                const Section detached = [&] {
                    Section written = copy;
                    written.setTitle("mine");
                    return written;
                }();
                if (detached.dayRangeInCurrentTimeZone() != current)
                    mismatches.fetch_add(1);
            });
        }
        for (std::thread &thread : threads)
            thread.join();
        // Read only after the joins, so the count includes the mismatches of all six threads.
        EXPECT_EQ(mismatches.load(), 0);
    }
}

// Linking replaces the section's schedule with the event's 09:00 to 10:00 and its zone. Unlinking
// drops the event but widens the times to the whole day they lay on, midnight 4 March to midnight
// 5 March, and keeps the zone.
TEST(SectionTests, LinkingAnEventTakesItsScheduleAndUnlinkingKeepsTheDays) {
    PinnedWorld world(modeltests::thursdayMorning());
    CalendarManagerEvent event;
    event.setIdentifier("E");
    event.setStartDate(berlinMidnight().addingTimeInterval(9 * 3600));
    event.setEndDate(berlinMidnight().addingTimeInterval(10 * 3600));
    event.setTimeZoneIdentifier("Europe/Berlin");

    Section section;
    section.setEvent(event);
    EXPECT_EQ(section.eventIdentifier(), "E");
    EXPECT_EQ(section.event(), event);
    EXPECT_EQ(section.startDate(), event.startDate());
    EXPECT_EQ(section.timeZoneIdentifier(), "Europe/Berlin");
    EXPECT_FALSE(section.isAllDay());

    section.setEvent(std::nullopt);
    EXPECT_EQ(section.eventIdentifier(), std::nullopt);
    EXPECT_EQ(section.eventProperties(), std::nullopt);
    EXPECT_EQ(section.startDate(), berlinMidnight());
    EXPECT_EQ(section.endDate(), berlinMidnight(1));
    EXPECT_EQ(section.timeZoneIdentifier(), "Europe/Berlin");
    EXPECT_TRUE(section.isAllDay());

    // Unlinking a section that has no dates must not invent any.
    Section unscheduled;
    unscheduled.setEvent(std::nullopt);
    EXPECT_FALSE(unscheduled.startDate() || unscheduled.endDate());
}

// Without a template the name falls back to the title. The description identifier is the part
// after the last colon, so "TPL:A:B" gives "B", and an identifier without a colon is used whole.
TEST(SectionTests, TemplateNameAndDescriptionIdentifier) {
    Section section;
    section.setTitle("Weekly");
    EXPECT_EQ(section.templateName(), "Weekly");
    EXPECT_EQ(section.sectionDescriptionIdentifier(), std::nullopt);
    section.setTemplateName("TPL");
    EXPECT_EQ(section.templateIdentifier(), "TPL");
    EXPECT_EQ(section.sectionDescriptionIdentifier(), "TPL");
    section.setTemplateIdentifier("TPL:A:B");
    EXPECT_EQ(section.sectionDescriptionIdentifier(), "B");
}

TEST(SectionTests, DatesInOrderSkipUnscheduledNotes) {
    const auto dated = [](std::optional<Date> start, std::optional<Date> end = std::nullopt) {
        Section section;
        section.setStartDate(start);
        section.setEndDate(end);
        return section;
    };
    const Date monday = berlinMidnight(-3), tuesday = berlinMidnight(-2), wednesday = berlinMidnight(-1),
               friday = berlinMidnight(1);
    EXPECT_TRUE(Section::areConsistentlySortedByDate({}));
    EXPECT_TRUE(Section::areConsistentlySortedByDate({dated(monday), dated(std::nullopt), dated(tuesday)}));
    // Wednesday starts before the preceding section ends on Friday, so overlapping sections count
    // as out of order even though their starts ascend. In the next line an end equal to the
    // following start is allowed.
    EXPECT_FALSE(Section::areConsistentlySortedByDate({dated(monday, friday), dated(wednesday)}));
    EXPECT_TRUE(Section::areConsistentlySortedByDate({dated(monday, tuesday), dated(tuesday)}));
}

TEST(SectionTests, RoundTripsThroughItsDictionaryAndJSON) {
    PinnedWorld world(modeltests::thursdayMorning());
    Section section = note();
    section.setTemplateIdentifier("TPL:X");
    section.setType(SectionType::regular);
    section.setStatus(SectionStatus({SectionStatus::pinned, SectionStatus::completed}));
    section.setTitle("Plans");
    section.setPriority(7.5f);
    section.setStartDate(berlinMidnight());
    section.setEndDate(berlinMidnight(1));
    section.setTimeZoneIdentifier("Europe/Berlin");
    section.setEditedDate(modeltests::thursdayMorning());
    CalendarManagerEvent event;
    event.setStartDate(berlinMidnight());
    // The event's fields are written directly because setEvent would also take over the event's
    // schedule and replace the dates and zone set above.
    section.setEventProperties(event.propertyDictionary());
    section.setEventIdentifier(event.identifier());
    section.setIsBuiltIn(true);
    section.setIsCollapsed(true);

    const QVariantMap dictionary = section.propertyDictionary();
    // Adding or dropping a top-level key in the written form changes this count, so it has to be
    // adjusted together with the stored format.
    EXPECT_EQ(dictionary.size(), 18);
    EXPECT_EQ(dictionary.value("type").toLongLong(), 50);
    // 3 is pinned (1) plus completed (2).
    EXPECT_EQ(dictionary.value("status").toLongLong(), 3);
    EXPECT_EQ(dictionary.value("priority").metaType().id(), QMetaType::Float);
    EXPECT_FALSE(section.propertyDictionaryExcludingChildren().contains("paragraphs"));

    const Section read = Section::withPropertyDictionary(dictionary);
    // With separate storage, the equality on the next line has to come from the contents and not
    // from a shared pointer.
    EXPECT_FALSE(read.sharesStorage(section));
    EXPECT_EQ(read, section);
    EXPECT_TRUE(read.isAllDay());

    const std::optional<QByteArray> json = orvex::jsonData(dictionary);
    // Stops the test here if encoding failed, because the next line dereferences the optional.
    ASSERT_TRUE(json);
    EXPECT_EQ(Section::withPropertyDictionary(orvex::dictionaryWithJSON(*json)), section);
}

// The nested paragraphs were stamped "S" and "D" when the dictionary was made, and the outer
// identifiers are changed afterwards. A QVariantMap sorts "storeIdentifier" after "paragraphs",
// yet "D9" must reach the paragraphs, so the result may not hang on the order of the entries.
TEST(SectionTests, ParagraphsReadFromADictionaryCarryTheIdentifiersAsRead) {
    QVariantMap dictionary = note().propertyDictionary();
    dictionary.insert("identifier", "OTHER");
    dictionary.insert("storeIdentifier", "D9");
    const Section read = Section::withPropertyDictionary(dictionary);
    for (const Paragraph &value : read.paragraphs()) {
        EXPECT_EQ(value.sectionIdentifier(), "OTHER");
        EXPECT_EQ(value.storeIdentifier(), "D9");
    }
}

TEST(SectionTests, UnknownRawValuesAndWrongKindsLeaveFieldsAlone) {
    Section section = note();
    section.setType(SectionType::regular);
    // 7 is no known type, 12 is no text and "none" is no list, so those three fields stay as they
    // were. The status is a set of flags and keeps unknown bits; bit 40 also shows that it is read
    // with more than 32 bits.
    section.setPropertyValues({{"type", 7}, {"title", 12}, {"paragraphs", "none"}, {"status", qint64(1) << 40}});
    EXPECT_EQ(section.type(), SectionType::regular);
    EXPECT_NE(section.title(), "12");
    EXPECT_EQ(section.paragraphs().size(), 2);
    EXPECT_EQ(section.status().rawValue(), qint64(1) << 40);
}

TEST(SectionTests, EqualityChecksCheapFactsAndParagraphOrder) {
    const Section section = note();
    const Section copy = section;
    EXPECT_EQ(copy, section);
    // Identifier, store identifier and title match the original here, so only the order of the
    // paragraphs can make the two differ.
    const Section reordered = note("S", {section.paragraphs().at(1), section.paragraphs().at(0)});
    EXPECT_NE(reordered, section);
    const Section shorter = note("S", {section.paragraphs().at(0)});
    EXPECT_NE(shorter, section);
    Section retitled = section;
    retitled.setTitle("Other");
    EXPECT_NE(retitled, section);
    // The hash leaves out the title, so sections that differ may share a hash, while equal
    // sections must.
    EXPECT_EQ(qHash(retitled), qHash(section));
    EXPECT_EQ(Section::withPropertyDictionary(section.propertyDictionary()), section);
}

TEST(SectionTests, OrderIsByPriorityThenIdentifier) {
    Section a = note("A"), b = note("B");
    EXPECT_TRUE(a < b);
    EXPECT_FALSE(a < a);
    b.setPriority(-1);
    EXPECT_TRUE(b < a);
    // Every plain comparison with NaN is false, which would make NaN tie with all other priorities
    // and break the consistent order that sorting relies on. Here NaN goes last, after -1.
    a.setPriority(std::nanf(""));
    EXPECT_TRUE(b < a);
    EXPECT_FALSE(a < b);
}

TEST(SectionTests, CollectionsOverTheParagraphs) {
    Paragraph first = sectionParagraph("P1");
    Paragraph duplicate = sectionParagraph("P1", "Second copy");
    Section section = note("S", {first, duplicate, sectionParagraph("P3")});
    const QHash<QString, Paragraph> byIdentifier = section.paragraphsByIdentifier();
    EXPECT_EQ(byIdentifier.size(), 2);
    // Of two paragraphs with the same identifier the first wins the lookup. The filter in the next
    // line still returns both, as it works on the list and not on the hash.
    EXPECT_EQ(byIdentifier.value("P1").contentText().string(), "Text");
    EXPECT_EQ(section.paragraphs([](const Paragraph &p) { return p.identifier() == "P1"; }).size(), 2);
    // The two copies of P1 carry equal tags, which collapse.
    EXPECT_EQ(section.tags().size(), 2);
}

TEST(SectionTests, RemovingTemporaryAttributesKeepsEverythingElse) {
    platform::MutableAttributedString text("Hello");
    text.addAttribute(rawValue(InlineMetadata::AttributeKey::searchMatch),
                      InlineMetadata::searchMatch(InlineMetadata::SearchMatchStyle::selected).stringAttributeValue().value(),
                      platform::Range(0, 5));
    text.addAttribute("NSColor", "red", platform::Range(0, 2));
    text.addAttribute("bold", true, platform::Range(0, 5));
    Paragraph value = sectionParagraph("P1");
    value.setContentText(text);
    const Section section = note("S", {value});
    const Section clean = section.removingTemporaryAttributes();
    // All three attributes cover position 0, so finding only "bold" there shows that both the
    // search match and the color were removed.
    EXPECT_EQ(clean.paragraphs().first().contentText().attributes(0), platform::Attributes({{"bold", true}}));
    EXPECT_EQ(clean.paragraphs().first().identifier(), "P1");
    EXPECT_EQ(clean.title(), section.title());
}

TEST(SectionTests, DescriptionNamesTheTypeCase) {
    Section section;
    section.setIdentifier("S");
    section.setTitle("Plans");
    EXPECT_EQ(section.description(), "Section - S - onTheOndrix: 'Plans' | Paragraphs: [].");
    section.setType(SectionType::regular);
    section.setParagraphs({sectionParagraph("P")});
    // Only the beginning is compared, since the rest is the paragraph's own description, which is
    // placed in double quotes inside the brackets.
    EXPECT_TRUE(section.description().startsWith("Section - S - regular: 'Plans' | Paragraphs: [\"Paragraph - P: "));
}
