/*
 * Checks a filter that selects notes by their own fields, such as type, status, title, dates and
 * collapsed state, or by whether they have paragraphs. The first two tests cover the stored
 * dictionary: what each case writes, what reads back equal and what is refused. The next two apply
 * filters to hand-made notes and count database reads, since field filters must do without the
 * database while the paragraph filter asks it once per application. The last test compares
 * descriptions with localized texts built here from the same keys, and checks the search terms.
 */
#include "Filter/SectionFilter.h"

#include <gtest/gtest.h>
#include "Core/FoundationBundle.h"
#include "Filter/CompoundFilter.h"
#include "FilterTestSupport.h"
#include "OrvexFoundation/Dates/DateFunctions.h"
#include "OrvexFoundation/Dates/Day.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryComparison.h"
#include "OrvexFoundation/Text/Localization.h"
#include "Platform/Core/Locale.h"
#include "Platform/Dates/DateFormatter.h"
#include "Platform/Dates/TimeZone.h"
#include "Platform/Values/Value.h"

using namespace ondrix;
using C = FilterCondition;
using filtertests::ids;

namespace {

// Expected texts are looked up by key at run time, so the comparisons hold whatever language the
// bundle supplies.
QString text(const char *key) { return orvex::localized(QString::fromLatin1(key), foundationBundle()); }
QString text(const char *key, const QString &a, const QString &b) {
    return orvex::localized(QString::fromLatin1(key), {a, b}, foundationBundle());
}

// A fixed whole-second instant, so the stored dates and the comparisons around it do not depend on
// when the tests run.
const platform::Date t0 = platform::Date::withTimeIntervalSinceReferenceDate(800'000'000);

// Builds a dictionary by hand in the form a filter writes. The query and condition are variants so
// that a test can also put a value of the wrong type there.
QVariantMap stored(const char *property, const QVariant &query, const QVariant &condition = QStringLiteral("contains")) {
    return {{QStringLiteral("property"), QString::fromLatin1(property)},
            {QStringLiteral("query"), query},
            {QStringLiteral("condition"), condition}};
}

} // namespace

TEST(SectionFilterTests, EveryCaseWritesItsStoredFormAndReadsBackEqual) {
    const orvex::DayRange range(orvex::Day(2026, 12, 3), orvex::Day(2026, 12, 5));
    // Holds one filter for each kind of property, with varied conditions. The end date lies a
    // quarter of a second after t0, so a stored form that kept only whole seconds would not read
    // back equal. The collapsed filter uses false, which must survive as a value and not be taken
    // for a missing one.
    const SectionFilter filters[] = {
        SectionFilter::type(SectionType::regular, C::notEqualTo),
        SectionFilter::status(SectionStatus{SectionStatus::pinned, SectionStatus::completed}, C::contains),
        SectionFilter::title(QString::fromUtf8("Caf\xC3\xA9 plans"), C::startsWith),
        SectionFilter::isCollapsed(false, C::equalTo),
        SectionFilter::startDate(t0, C::greaterThan),
        SectionFilter::endDate(t0.addingTimeInterval(0.25), C::lessThanOrEqualTo),
        SectionFilter::editedDate(t0, C::greaterThanOrEqualTo),
        SectionFilter::dayRange(range, C::contains),
        SectionFilter::hasParagraphs(true),
        SectionFilter::empty(),
    };
    for (const SectionFilter &filter : filters) {
        const QVariantMap dictionary = filter.propertyDictionary();
        // The dictionary is printed on failure because the loop has no case names to tell the
        // filters apart.
        EXPECT_EQ(SectionFilter::withPropertyDictionary(dictionary), filter) << platform::valueDescription(dictionary).toStdString();
        QVariantMap member = dictionary;
        // Inside a compound filter a member also carries its filter type, which tells the compound
        // what kind of filter to build. The filter's own dictionary does not contain that key, so
        // it is added here.
        member.insert(QStringLiteral("filterType"), QStringLiteral("SectionFilter"));
        const CompoundFilter compound = CompoundFilter::withPropertyDictionary(
            {{QStringLiteral("filters"), QVariantList{member}}});
        // This has to be an ASSERT: if the member were dropped, taking the first element of an
        // empty list below would be invalid.
        ASSERT_EQ(compound.filters().size(), 1);
        EXPECT_TRUE(filtersEqual(*compound.filters().first(), filter));
    }
    // Round trips alone would still pass if writing and reading changed together, so the exact
    // stored form is pinned as well. Type and boolean queries are written as texts, "50" and
    // "true", not as a number or a bool.
    EXPECT_TRUE(platform::dictionariesEqual(SectionFilter::type(SectionType::regular, C::equalTo).propertyDictionary(),
                                            stored("type", QStringLiteral("50"), QStringLiteral("equalTo"))));
    EXPECT_TRUE(platform::dictionariesEqual(SectionFilter::hasParagraphs(true).propertyDictionary(),
                                            stored("hasParagraphs", QStringLiteral("true"), QStringLiteral("equalTo"))));
    // The empty filter writes its property alone, without query or condition.
    EXPECT_TRUE(platform::dictionariesEqual(SectionFilter::empty().propertyDictionary(),
                                            {{QStringLiteral("property"), QStringLiteral("empty")}}));
    // A day range is nested as its own dictionary, not flattened into a text.
    EXPECT_TRUE(platform::dictionariesEqual(
        SectionFilter::dayRange(range, C::contains).propertyDictionary(),
        stored("dayRange", range.propertyDictionary(), QStringLiteral("contains"))));
}

TEST(SectionFilterTests, StoredFormsThatDoNotReadAreRefused) {
    // Most rows break one part of an otherwise readable dictionary. Where no condition is passed,
    // stored() fills in the valid "contains", so the refusal must come from the query. Texts are
    // matched exactly: "True", "yes" and the condition "Contains" are refused. The type must be
    // the text of its number, so the number 50 itself is refused, and so is the text "1".
    const struct { const char *name; QVariantMap dictionary; } refused[] = {
        {"type by case index", stored("type", QStringLiteral("1"))},
        {"type not decimal", stored("type", QStringLiteral("regular"))},
        {"type as number", stored("type", 50)},
        {"status not numeric", stored("status", QStringLiteral("pinned"))},
        {"collapsed capitalised", stored("isCollapsed", QStringLiteral("True"))},
        {"paragraphs yes", stored("hasParagraphs", QStringLiteral("yes"))},
        {"date unreadable", stored("startDate", QStringLiteral("yesterday"))},
        {"range not a dictionary", stored("dayRange", QStringLiteral("2026-12-03"))},
        {"condition unknown", stored("title", QStringLiteral("x"), QStringLiteral("Contains"))},
        {"condition a number", stored("title", QStringLiteral("x"), 0)},
        {"title not a text", stored("title", 3)},
        {"no query", {{QStringLiteral("property"), QStringLiteral("title")}, {QStringLiteral("condition"), QStringLiteral("contains")}}},
        {"no property", {{QStringLiteral("query"), QStringLiteral("x")}, {QStringLiteral("condition"), QStringLiteral("contains")}}},
    };
    for (const auto &c : refused)
        EXPECT_EQ(SectionFilter::withPropertyDictionary(c.dictionary), std::nullopt) << c.name;

    // An unknown property is not refused. It reads as a title filter with an empty query and
    // contains, and the stored "red" and endsWith are dropped.
    EXPECT_EQ(SectionFilter::withPropertyDictionary(stored("colour", QStringLiteral("red"), QStringLiteral("endsWith"))),
              SectionFilter::title(QString(), C::contains));
    // "empty" is written without query and condition and reads back whatever else it holds.
    EXPECT_EQ(SectionFilter::withPropertyDictionary({{QStringLiteral("property"), QStringLiteral("empty")},
                                                     {QStringLiteral("condition"), 7}}),
              SectionFilter::empty());
}

TEST(SectionFilterTests, SelectsByTheNotesOwnFields) {
    // Gets a title and an edited date but no type, status, start or end, so it shows how filters
    // treat a note that lacks those fields.
    Section plain = filtertests::note(QStringLiteral("plain"));
    plain.setTitle(QStringLiteral("Budget Review"));
    plain.setEditedDate(t0);
    Section pinnedDone = filtertests::note(QStringLiteral("pinnedDone"));
    // Two status bits at once, so that a test for one of them can tell contains from equality.
    pinnedDone.setStatus(SectionStatus{SectionStatus::pinned, SectionStatus::completed});
    pinnedDone.setType(SectionType::regular);
    pinnedDone.setIsCollapsed(true);
    // One second before t0, just on the other side of the "at or after" boundary from the plain
    // note.
    pinnedDone.setEditedDate(t0.addingTimeInterval(-1));
    pinnedDone.setStartDate(t0);
    Section ranged = filtertests::note(QStringLiteral("ranged"));
    ranged.setType(SectionType::regular);
    ranged.setStartDate(t0);
    // Two days of 86400 seconds after the start. This is the only note with an end date, so it
    // alone can pass the end date case, even though that case is a negation.
    ranged.setEndDate(t0.addingTimeInterval(86400 * 2));
    const QSet<Section> given{plain, pinnedDone, ranged};
    const platform::TimeZone zone = platform::TimeZone::current();
    // The day is taken in the current time zone, as the date ranges below are counted in local
    // days from t0.
    const orvex::Day startDay = orvex::Day::forDate(t0, zone);

    // Conditions that make no sense for a field, such as an ordering on a type or startsWith on a
    // date, select nothing instead of failing. The normal status acts like a set without bits:
    // contains accepts every note and doesNotContain none. In the day cases the ranged note
    // reaches startDay + 2, so it overlaps a range of +2 to +6 and lies wholly before one that
    // begins at +3. The pinned note has only a start, which counts as its single day, and the
    // plain note has no days and passes neither.
    const struct { const char *name; SectionFilter filter; QSet<QString> expected; } cases[] = {
        {"type greater than", SectionFilter::type(SectionType::regular, C::greaterThan), {}},
        {"type not regular", SectionFilter::type(SectionType::regular, C::notEqualTo), ids({"plain"})},
        {"type contains", SectionFilter::type(SectionType::regular, C::contains), ids({"pinnedDone", "ranged"})},
        {"status contains a bit", SectionFilter::status(SectionStatus::pinned, C::contains), ids({"pinnedDone"})},
        {"status equal needs all bits", SectionFilter::status(SectionStatus::pinned, C::equalTo), {}},
        {"status normal contains", SectionFilter::status(SectionStatus::normal, C::contains),
         ids({"plain", "pinnedDone", "ranged"})},
        {"status normal lacks", SectionFilter::status(SectionStatus::normal, C::doesNotContain), {}},
        {"status lacks footnote", SectionFilter::status(SectionStatus::footnote, C::doesNotContain),
         ids({"plain", "pinnedDone", "ranged"})},
        {"title in other case", SectionFilter::title(QStringLiteral("budget"), C::startsWith), ids({"plain"})},
        {"collapsed", SectionFilter::isCollapsed(true, C::contains), ids({"pinnedDone"})},
        {"collapsed ordered", SectionFilter::isCollapsed(true, C::lessThan), {}},
        {"edited at or after", SectionFilter::editedDate(t0, C::greaterThanOrEqualTo), ids({"plain"})},
        {"edited not at", SectionFilter::editedDate(t0, C::notEqualTo), ids({"pinnedDone"})},
        {"no end date never passes", SectionFilter::endDate(t0, C::notEqualTo), ids({"ranged"})},
        {"start starts with", SectionFilter::startDate(t0, C::startsWith), {}},
        {"days overlap", SectionFilter::dayRange(orvex::DayRange(startDay.addingDays(2), startDay.addingDays(6)), C::contains),
         ids({"ranged"})},
        {"days before", SectionFilter::dayRange(orvex::DayRange(startDay.addingDays(3), startDay.addingDays(6)), C::lessThan),
         ids({"pinnedDone", "ranged"})},
        {"empty", SectionFilter::empty(), {}},
    };
    for (const auto &c : cases) {
        // A new database for each case, so the read count starts at zero and a failure points to
        // one filter.
        filtertests::EmptyFilterDatabase database;
        EXPECT_EQ(filtertests::sorted(sectionIdentifiers(c.filter.apply(given, database))), filtertests::sorted(c.expected))
            << c.name;
        // These filters must decide from the notes already in memory; a read here would mean a
        // query for data the notes hold themselves.
        EXPECT_EQ(database.reads, 0) << c.name;
    }
}

TEST(SectionFilterTests, HasParagraphsAsksTheDatabaseOnceForAllNotes) {
    class ParagraphDatabase final : public FilterDatabase {
    public:
        QList<Person> peopleMatching(const orvex::Predicate &) override { return {}; }
        QList<Tag> tagsMatching(const orvex::Predicate &) override { return {}; }
        QList<Document> documentsMatching(const orvex::Predicate &) override { return {}; }
        // The answer covers the two ways a note can lack paragraphs: "listedEmpty" is present with
        // an empty list, and "unknown" is not in the result at all. Both must count as having
        // none.
        QHash<QString, QStringList> paragraphIdentifiers(const QStringList &asked) override {
            ++reads;
            // Three identifiers in one call show that the notes are asked about together and not
            // one by one.
            EXPECT_EQ(asked.size(), 3);
            return {{QStringLiteral("full"), {QStringLiteral("p")}}, {QStringLiteral("listedEmpty"), {}}};
        }
        std::shared_ptr<SearchService> fullTextSearchService() const override { return nullptr; }
        int reads = 0;
    } database;
    const QSet<Section> given = filtertests::notes({"full", "listedEmpty", "unknown"});
    EXPECT_EQ(sectionIdentifiers(SectionFilter::hasParagraphs(true).apply(given, database)), ids({"full"}));
    EXPECT_EQ(sectionIdentifiers(SectionFilter::hasParagraphs(false).apply(given, database)), ids({"listedEmpty", "unknown"}));
    // Two filters were applied, with one read each. The second application does not reuse the
    // answer of the first.
    EXPECT_EQ(database.reads, 2);
}

TEST(SectionFilterTests, DescriptionsAndTerms) {
    const platform::TimeZone zone = platform::TimeZone::current();
    const orvex::Day today = orvex::Day::today(zone);
    // An hour after the day starts is still today, while noon keeps the two earlier dates well
    // away from a day boundary.
    const platform::Date thisMorning = today.start(zone).addingTimeInterval(3600);
    const platform::Date twoDaysAgo = today.addingDays(-2).noon(zone);
    const platform::Date tenDaysAgo = today.addingDays(-10).noon(zone);
    const QString gte = localizedDescription(C::greaterThanOrEqualTo);
    // Builds the date as the description is expected to show it: medium date style, no time, in
    // the current zone and locale.
    const auto dateText = [&](platform::Date date) {
        platform::DateFormatter formatter = orvex::Day::dateFormatter(std::nullopt, zone, orvex::Day::currentCalendarIdentifier(),
                                                                      platform::Locale::current());
        formatter.setDateStyle(platform::DateFormatter::Style::mediumStyle);
        formatter.setTimeStyle(platform::DateFormatter::Style::noStyle);
        return formatter.string(date);
    };
    // The range carries a name, which the description shows in place of its dates.
    const orvex::DayRange named(today, today.addingDays(1), QStringLiteral("Soon"));
    // The plain condition of a field gives the short text, for example "Plans" for a title with
    // contains; other conditions go through a localized pattern that names the condition. For
    // edited dates the short texts apply only with greaterThanOrEqualTo: the same morning with
    // lessThan is written out as a date. Two days ago still counts as recent, ten days ago does
    // not. For the collapsed state, false with notEqualTo reads as collapsed, since the two
    // negations cancel out.
    const struct { const char *name; SectionFilter filter; QString expected; } cases[] = {
        {"type is", SectionFilter::type(SectionType::onTheOndrix, C::equalTo), description(SectionType::onTheOndrix)},
        {"type other", SectionFilter::type(SectionType::regular, C::notEqualTo),
         text("filters.typeSectionFilter", localizedDescription(C::notEqualTo), description(SectionType::regular))},
        {"title contains", SectionFilter::title(QStringLiteral("Plans"), C::contains), QStringLiteral("Plans")},
        {"title other", SectionFilter::title(QStringLiteral("Plans"), C::endsWith),
         text("filters.titleSectionFilter", localizedDescription(C::endsWith), QStringLiteral("Plans"))},
        {"collapsed contains reads as a negation", SectionFilter::isCollapsed(true, C::contains), text("filters.isNotCollapsedFilter")},
        {"collapsed is", SectionFilter::isCollapsed(true, C::equalTo), text("filters.isCollapsedFilter")},
        {"not collapsed negated", SectionFilter::isCollapsed(false, C::notEqualTo), text("filters.isCollapsedFilter")},
        {"edited today", SectionFilter::editedDate(thisMorning, C::greaterThanOrEqualTo), text("filters.editedTodaySectionFilter")},
        {"edited recently", SectionFilter::editedDate(twoDaysAgo, C::greaterThanOrEqualTo),
         text("filters.recentlyEditedSectionFilter")},
        {"edited long ago", SectionFilter::editedDate(tenDaysAgo, C::greaterThanOrEqualTo),
         text("filters.editedDateSectionFilter", gte, dateText(tenDaysAgo))},
        {"edited before today", SectionFilter::editedDate(thisMorning, C::lessThan),
         text("filters.editedDateSectionFilter", localizedDescription(C::lessThan), dateText(thisMorning))},
        {"named range", SectionFilter::dayRange(named, C::contains), QStringLiteral("Soon")},
        {"named range other", SectionFilter::dayRange(named, C::lessThan),
         text("filters.dateRangeSectionFilter", localizedDescription(C::lessThan), QStringLiteral("Soon"))},
        {"with content", SectionFilter::hasParagraphs(true), text("filters.notesWithContentFilter")},
        {"without content", SectionFilter::hasParagraphs(false), text("filters.notesWithoutContentFilter")},
        {"empty", SectionFilter::empty(), text("filters.emptyFilter")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.filter.minimumDescription(), c.expected) << c.name;

    // Terms are lowercased and stripped of accents, one for each word. They are the same for
    // contains and doesNotContain, because the condition has no part in building them.
    const QSet<SearchTerm> words{SearchTerm::text(QStringLiteral("cafe")), SearchTerm::text(QStringLiteral("plans"))};
    EXPECT_EQ(SectionFilter::title(QString::fromUtf8("CAF\xC3\x89 plans"), C::contains).matchingTerms(), words);
    EXPECT_EQ(SectionFilter::title(QString::fromUtf8("CAF\xC3\x89 plans"), C::doesNotContain).matchingTerms(), words);
    // A date filter has no words to search for, so its set is empty.
    EXPECT_TRUE(SectionFilter::editedDate(t0, C::equalTo).matchingTerms().isEmpty());
}
