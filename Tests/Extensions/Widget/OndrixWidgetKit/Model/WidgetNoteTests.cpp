/*
 * Checks the value type for a note shown in a widget and the list entry that holds such notes:
 * scoring by dates, link building, identity against equality, defaults and the shared samples.
 * Times are given as seconds from one fixed instant, so the scores do not depend on the clock. The
 * scoring test sets a row's dates on a fresh note and compares the float bit by bit; the list test
 * reuses one of those rows to know its first note's score.
 */
#include <QSet>
#include <cstring>
#include "OndrixWidgetKit/Model/WidgetNote.h"
#include "OndrixWidgetKit/Model/WidgetNoteList.h"
#include "Support/TestSupport.h"

using namespace ondrix;
using platform::Date;

namespace {

const Date reference = Date::withTimeIntervalSinceReferenceDate(800000000.0);

// An empty offset stays an empty date, which lets a row leave a date out. Zero is a real offset
// and gives the reference instant itself.
std::optional<Date> at(std::optional<double> secondsFromReference) {
    if (!secondsFromReference)
        return std::nullopt;
    return reference.addingTimeInterval(*secondsFromReference);
}

// Copies the raw bytes, since reading a float through an integer pointer would be undefined
// behaviour. Comparing the patterns leaves no tolerance for rounding and also tells 0.0 from -0.0,
// which == does not.
std::uint32_t bits(float value) {
    std::uint32_t result;
    std::memcpy(&result, &value, sizeof result);
    return result;
}

} // namespace

TEST(WidgetNoteTests, RelevanceScoresAreExactSinglePrecisionValues) {
    // Negative offsets lie in the past: -5400 and -1800 mean a note that ran from 90 to 30 minutes
    // ago. The ended rows pin 0.4 at 30 minutes, 0.5 at exactly one hour and 0.25 at two hours, so
    // a moved boundary shows up.
    const struct {
        const char *name;
        std::optional<double> start, end, lastEdited;
        float expected;
    } cases[] = {
        {"starts in 10 minutes, ends in 70", 600, 4200, std::nullopt, 1.0f},
        {"starts in 12 hours", 43200, 46800, std::nullopt, 0.50526315f},
        {"started 2 hours ago, ends in 3", -7200, 10800, std::nullopt, 0.9f},
        {"started 5 minutes ago, ends in 5", -300, 300, std::nullopt, 1.0f},
        {"ended 30 minutes ago", -5400, -1800, std::nullopt, 0.4f},
        {"ended 10 minutes ago", -5400, -600, std::nullopt, 0.8f},
        {"ended 2 hours ago", -9000, -7200, std::nullopt, 0.25f},
        {"ended exactly 1 hour ago", -9000, -3600, std::nullopt, 0.5f},
        {"no end, edited a day before", -600, std::nullopt, -86400, 0.25f},
        {"no start, edited a day after", std::nullopt, 600, 86400, 0.25f},
        {"edited just now", std::nullopt, std::nullopt, 0, 0.5f},
        {"no dates at all", std::nullopt, std::nullopt, std::nullopt, 0.0f},
    };
    for (const auto &c : cases) {
        WidgetNote note("T", "S", "P");
        note.setStartDate(at(c.start));
        note.setEndDate(at(c.end));
        note.setLastEditedDate(at(c.lastEdited));
        EXPECT_EQ(bits(note.relevanceScore(reference)), bits(c.expected)) << c.name;
    }
}

TEST(WidgetNoteTests, EntryRelevanceIsTheFirstNotesScoreForTwentyMinutes) {
    WidgetNoteList list(reference, WidgetListSource::upcoming());
    EXPECT_EQ(list.relevance(), (TimelineEntryRelevance{0.0f, 0.0}));
    WidgetNote first("First", "", "");
    first.setStartDate(at(-300));
    first.setEndDate(at(300));
    WidgetNote second("Second", "", "");
    // The second note has no dates and so scores 0.0, which would change the result if the score
    // came from the last note or from an average. The first scores 1.0, and 1200 seconds are the
    // twenty minutes.
    list.setNotes({first, second});
    EXPECT_EQ(list.relevance(), (TimelineEntryRelevance{1.0f, 1200.0}));
}

// A character outside letters, digits and - . _ ~ yields no link at all instead of an escaped one,
// so these identifiers cannot add a query, a fragment or a path step to the URL.
TEST(WidgetNoteTests, OnlyUnreservedIdentifiersFormANoteLink) {
    const struct {
        const char *identifier;
        const char *expected;  // null: no link
    } cases[] = {
        {"ABC", "ondrix://note/ABC"},
        {"7D3B1C2A-5E6F-4A1B-9C8D-0E1F2A3B4C5D", "ondrix://note/7D3B1C2A-5E6F-4A1B-9C8D-0E1F2A3B4C5D"},
        {"a.b_c~d", "ondrix://note/a.b_c~d"},
        {"", nullptr},
        {"A B", nullptr},
        {"X?action=delete", nullptr},
        {"X#fragment", nullptr},
        {"X/../../settings", nullptr},
        {"X%2F", nullptr},
        {"caf\xC3\xA9", nullptr},
    };
    for (const auto &c : cases) {
        WidgetNote note("T", "S", "P");
        note.setSectionIdentifier(QString::fromUtf8(c.identifier));
        const std::optional<QUrl> url = note.deepLinkURL();
        if (c.expected) {
            // Stops the test before the lines below would dereference an empty optional.
            ASSERT_TRUE(url.has_value()) << c.identifier;
            EXPECT_EQ(url->toString(), QString::fromUtf8(c.expected));
            EXPECT_EQ(url->scheme(), QStringLiteral("ondrix"));
            EXPECT_EQ(url->host(), QStringLiteral("note"));
        } else {
            EXPECT_FALSE(url.has_value()) << c.identifier;
        }
    }
}

TEST(WidgetNoteTests, IdentityIsTheSectionIdentifierWhileEqualityTakesEveryField) {
    WidgetNote a("Title", "Sample", "Project");
    a.setSectionIdentifier("N1");
    WidgetNote b("Other", "Text", "Elsewhere");
    b.setSectionIdentifier("N1");
    b.setIsCompleted(true);
    EXPECT_EQ(a.id(), b.id());
    EXPECT_NE(a, b);

    // Each entry must set a value that differs from the one in a, or the inequality check below
    // fails; the colour, for example, differs from the default that a carries.
    const std::function<void(WidgetNote &)> changes[] = {
        [](WidgetNote &n) { n.setTitle("x"); },
        [](WidgetNote &n) { n.setSampleContentText("x"); },
        [](WidgetNote &n) { n.setProjectTitle("x"); },
        [](WidgetNote &n) { n.setProjectColor(WidgetColor(0, 0, 0, 1)); },
        [](WidgetNote &n) { n.setIsOnTheOndrix(true); },
        [](WidgetNote &n) { n.setIsCompleted(true); },
        [](WidgetNote &n) { n.setIsLinkedToCalendarEvent(true); },
        [](WidgetNote &n) { n.setStartDate(reference); },
        [](WidgetNote &n) { n.setEndDate(reference); },
        [](WidgetNote &n) { n.setLastEditedDate(reference); },
        [](WidgetNote &n) { n.setSectionIdentifier("x"); },
        [](WidgetNote &n) { n.setDocumentIdentifier("x"); },
        [](WidgetNote &n) { n.setCategoryIdentifier("x"); },
    };
    QSet<size_t> hashes{qHash(a)};
    for (const auto &change : changes) {
        WidgetNote changed = a;
        change(changed);
        EXPECT_NE(changed, a);
        hashes.insert(qHash(changed));
        // A second copy with the same change checks the rule that QSet relies on: equal notes must
        // have equal hashes.
        WidgetNote again = a;
        change(again);
        EXPECT_EQ(again, changed);
        EXPECT_EQ(qHash(again), qHash(changed));
    }
    // The set holds the hash of a and of its 13 variants, 14 values if none collide. Unequal notes
    // may share a hash, so the bound asks for at least 11, yet it fails once four fields are left
    // out of the hash.
    EXPECT_GT(hashes.size(), 10);
}

TEST(WidgetNoteTests, ANoteBuiltInCodeHasNoDatesNorIdentifiersAndTheDefaultColours) {
    const WidgetNote note("T", "S", "P");
    EXPECT_EQ(note.projectColor(), WidgetColor(0.49, 0.83, 0.47, 1.0));
    EXPECT_FALSE(note.isOnTheOndrix() || note.isCompleted() || note.isLinkedToCalendarEvent());
    EXPECT_FALSE(note.startDate() || note.endDate() || note.lastEditedDate());
    EXPECT_TRUE(note.sectionIdentifier().isEmpty() && note.documentIdentifier().isEmpty()
                && note.categoryIdentifier().isEmpty());
    EXPECT_EQ(WidgetColor::defaultAccent(), WidgetColor(0.9647058823529412, 0.7686274509803922, 0.25882352941176473, 1.0));
}

TEST(WidgetNoteTests, SampleNotesAreMadeOnceWithTheirStartDates) {
    const QList<WidgetNote> &samples = WidgetNote::sampleNotes();
    ASSERT_EQ(samples.size(), 8);
    QStringList identifiers;
    for (const WidgetNote &note : samples)
        identifiers.append(note.sectionIdentifier());
    EXPECT_EQ(identifiers, (QStringList{"A", "B", "C", "D", "E", "F", "G", "H"}));
    ASSERT_TRUE(samples.at(1).startDate() && samples.at(3).startDate());
    EXPECT_EQ(samples.at(3).startDate()->timeIntervalSince(*samples.at(1).startDate()), 86000.0);
    EXPECT_TRUE(samples.at(1).isLinkedToCalendarEvent());
    EXPECT_EQ(samples.at(1).projectColor(), WidgetColor(1, 0.39, 0, 1));
    EXPECT_TRUE(samples.at(0).isOnTheOndrix() && !samples.at(0).isCompleted());
    EXPECT_TRUE(samples.at(2).isCompleted() && !samples.at(2).isOnTheOndrix());
    // The same address shows that the list is not rebuilt on a second call, so its start dates
    // stay put between calls.
    EXPECT_EQ(&WidgetNote::sampleNotes(), &samples);
    EXPECT_EQ(WidgetNote::sampleNotes().at(1).startDate(), samples.at(1).startDate());
}
