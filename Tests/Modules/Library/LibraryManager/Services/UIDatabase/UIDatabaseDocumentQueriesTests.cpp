/*
 * Writes small projects into a fixture database and checks the queries for projects and notes: by
 * identifier, predicate, template, date range, day and linked event. The DocumentParts argument
 * decides which children a fetch fills in, so several tests check that lists not asked for stay
 * empty although their rows exist. Order is part of the result in most tests and is compared
 * exactly. The last tests cover reading a project in slices, held against the whole read, and
 * counting notes whose priorities run without gap, both from saved rows and from pending ones.
 */
#include "LibraryManager/Services/UIDatabase/UIDatabaseDocumentQueries.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseModel.h"
#include "OrvexFoundation/ObjectStore/ManagedObject.h"
#include "Models/CalendarManagerEvent.h"
#include "Modules/Library/LibraryManager/LibraryTestSupport.h"
#include "OrvexFoundation/Dates/DatesTestSupport.h"
#include "OrvexFoundation/Dates/Day.h"
#include "OrvexFoundation/Dates/DayRange.h"
#include "Platform/Values/AttributedString.h"
#include "UIDatabaseQueryTestSupport.h"

using namespace ondrix;
using datestest::utc;
using uidatabasetests::UIDatabaseQueryFixture;

namespace {

class UIDatabaseDocumentQueriesTests : public UIDatabaseQueryFixture {
protected:
    // The note is assigned to project "Calendar", the one writeNotes writes, so the two helpers
    // belong together.
    static Section dated(const QString &identifier, std::optional<platform::Date> start, std::optional<platform::Date> end,
                         const QString &title = QStringLiteral("Note")) {
        Section result = note(identifier, QStringLiteral("Calendar"), title);
        result.setStartDate(start);
        result.setEndDate(end);
        return result;
    }
    void writeNotes(const QList<Section> &notes) { write(project(s("Calendar"), s("Calendar"), notes)); }
    // Passing no sort descriptors selects the default order, and a limit of 0 means no limit.
    QStringList between(platform::Date start, platform::Date end, bool linkedOnly = false) {
        return identifiers(sectionsBetween(*database, start, end, std::nullopt, 0, linkedOnly, DocumentParts::sections));
    }
    // Which instants make up the day depends on the current zone, so callers pin the zone first.
    QStringList onDay(const orvex::Day &day) {
        return identifiers(sectionsIn(*database, orvex::DayRange::withDay(day), std::nullopt, 0, false, DocumentParts::sections));
    }
};

} // namespace

TEST_F(UIDatabaseDocumentQueriesTests, IdentifierFetchesGiveOnlyWhatExists) {
    write(project(s("D1"), s("One"), {noteWithParagraphs(s("N1"), s("D1"), 0, 2)}));
    // An empty list of identifiers selects nothing. It must not be taken for a missing filter,
    // which would give everything.
    EXPECT_TRUE(documents(*database, QStringList(), DocumentParts::all).isEmpty());
    EXPECT_TRUE(sections(*database, QStringList(), DocumentParts::all).isEmpty());
    // Unknown identifiers are dropped without an error, so callers must look up what came back and
    // not rely on the count they asked for.
    EXPECT_EQ(keys(documents(*database, QStringList{s("D1"), s("Missing")}, DocumentParts::document)), QSet<QString>{s("D1")});
    const QHash<QString, Section> found = sections(*database, QStringList{s("N1"), s("Missing")}, DocumentParts::forSections);
    ASSERT_EQ(keys(found), QSet<QString>{s("N1")});
    EXPECT_EQ(found.value(s("N1")).paragraphs().size(), 2);
    // The same note has two paragraphs in the database. They stay out here because only the notes
    // themselves were asked for, so an empty list does not prove that a note has no paragraphs.
    EXPECT_TRUE(sections(*database, QStringList{s("N1")}, DocumentParts::sections).value(s("N1")).paragraphs().isEmpty());
    EXPECT_EQ(documentOf(*database, found.value(s("N1")), DocumentParts::document)->identifier(), s("D1"));
    EXPECT_FALSE(documentOf(*database, note(s("X"), s("Missing")), DocumentParts::document));
}

TEST_F(UIDatabaseDocumentQueriesTests, PredicateFetchesKeepTheirOrderAndFillOnlyTheKindsAsked) {
    write(project(s("D1"), s("Alpha"), {noteWithParagraphs(s("N1"), s("D1"), 0, 1)}));
    write(project(s("D2"), s("Beta"), {noteWithParagraphs(s("N2"), s("D2"), 0, 1)}));
    write(project(s("D3"), s("Gamma")));
    // The false means descending. Without a predicate every project matches, giving Gamma, Beta,
    // Alpha.
    const QList<orvex::SortDescriptor> byTitleDescending{{s("title"), false}};
    const QList<Document> withNotes =
        documents(*database, std::nullopt, byTitleDescending, 0, DocumentParts::document | DocumentParts::sections);
    ASSERT_EQ(identifiers(withNotes), (QStringList{s("D3"), s("D2"), s("D1")}));
    EXPECT_EQ(identifiers(withNotes[1].sections()), QStringList{s("N2")});
    // "N2" does have a paragraph, but paragraphs were not among the parts requested.
    EXPECT_TRUE(withNotes[1].sections().front().paragraphs().isEmpty());
    // The limit applies after sorting: the two last titles remain and Alpha is cut.
    const QList<Document> alone = documents(*database, std::nullopt, byTitleDescending, 2, DocumentParts::document);
    ASSERT_EQ(identifiers(alone), (QStringList{s("D3"), s("D2")}));
    EXPECT_TRUE(alone[1].sections().isEmpty());
    // The sort runs against the order of writing, so "N2" before "N1" can only come from the
    // descriptor.
    const QList<Section> notes = sections(*database, orvex::Predicate::withFormat(s("title BEGINSWITH %@"), {s("N")}),
                                          {{s("identifier"), false}}, 0, DocumentParts::forSections);
    EXPECT_EQ(identifiers(notes), (QStringList{s("N2"), s("N1")}));
    EXPECT_EQ(notes.front().paragraphs().size(), 1);
}

TEST_F(UIDatabaseDocumentQueriesTests, NotesOfAProjectComeByPriority) {
    // Priorities are 2, 0 and 1 for "N1", "N2" and "N3", so neither the writing order nor the
    // identifiers give the expected N2, N3, N1.
    write(project(s("D1"), s("One"), {noteWithParagraphs(s("N1"), s("D1"), 2, 0), noteWithParagraphs(s("N2"), s("D1"), 0, 0),
                                       noteWithParagraphs(s("N3"), s("D1"), 1, 0)}));
    write(project(s("D2"), s("Two"), {noteWithParagraphs(s("N4"), s("D2"), 0, 0)}));
    EXPECT_EQ(identifiers(sectionsOfDocument(*database, s("D1"), DocumentParts::sections)),
              (QStringList{s("N2"), s("N3"), s("N1")}));
    const QHash<QString, QStringList> byProject = sectionIdentifiersOfDocuments(*database, {s("D1"), s("D2"), s("D9")});
    EXPECT_EQ(byProject.value(s("D1")), (QStringList{s("N2"), s("N3"), s("N1")}));
    EXPECT_EQ(byProject.value(s("D2")), QStringList{s("N4")});
    // Checked with contains because value() would return an empty list for an absent key as well.
    EXPECT_FALSE(byProject.contains(s("D9")));
}

TEST_F(UIDatabaseDocumentQueriesTests, TemplateNotesAreOrderedByNameThenPriorityThenIdentifier) {
    // Names are compared as text for people, so the locale is pinned to keep the order the same on
    // every machine.
    const datestest::PinnedWorld world(utc(2026, 6, 1), "UTC", "en_US");
    // The optional template identifier, when set, takes the place of the title as the name to sort
    // by.
    const auto templateNote = [&](const char *identifier, const char *title, std::optional<QString> templateIdentifier,
                                  float priority) {
        Section result = note(s(identifier), templatesDocumentIdentifier, s(title));
        result.setTemplateIdentifier(templateIdentifier);
        result.setPriority(priority);
        return result;
    };
    // "T1" has the last title and the highest priority and still comes first, which shows that the
    // name is its template identifier and outranks priority. Among the three named "Same", T2 and
    // T3 share priority 0 and are split by identifier, then T4 follows with 1.
    write(project(templatesDocumentIdentifier, s("Templates"),
                  {templateNote("T5", "banana", std::nullopt, 0), templateNote("T4", "Same", std::nullopt, 1),
                   templateNote("T3", "Same", std::nullopt, 0), templateNote("T2", "Same", std::nullopt, 0),
                   templateNote("T1", "zzz", s("Apple:1"), 5)}));
    // "Apple:1" (its template identifier, not its title) before "banana"
    // before "Same"; equal names by priority, then identifier.
    EXPECT_EQ(identifiers(templateSections(*database, DocumentParts::sections)),
              (QStringList{s("T1"), s("T5"), s("T2"), s("T3"), s("T4")}));
}

TEST_F(UIDatabaseDocumentQueriesTests, DateRangeBoundaries) {
    // The range is 10 May 00:00 up to, but not including, 11 May 00:00. In the labels below, P1 is
    // a start inside the range, P2 an end inside it and later than its start, and P3 a note that
    // begins before the range and ends at or after its end.
    const platform::Date start = utc(2026, 5, 10);
    const platform::Date end = utc(2026, 5, 11);
    const platform::Date before = utc(2026, 5, 9, 12);
    const platform::Date inside = utc(2026, 5, 10, 12);
    const platform::Date after = utc(2026, 5, 12);
    Section linked = dated(s("Linked"), inside, std::nullopt);
    linked.setEventIdentifier(s("E1"));
    writeNotes({
        dated(s("StartsAtStart"), start, std::nullopt),        // P1: start is inclusive
        dated(s("StartsAtEnd"), end, after),                   // start < end fails, end > E
        dated(s("EndsAtStart"), before, start),                // P2 needs a later end
        dated(s("EndsAtEnd"), before, end),                    // P3: spans up to the end
        dated(s("Spans"), before, after),                      // P3
        dated(s("EndsInside"), before, inside),                // P2
        dated(s("Undated"), std::nullopt, std::nullopt),       // no date compares
        linked,
    });
    // Sorted because this test is about membership. The default order has its own test below.
    QStringList found = between(start, end);
    found.sort();
    EXPECT_EQ(found, (QStringList{s("EndsAtEnd"), s("EndsInside"), s("Linked"), s("Spans"), s("StartsAtStart")}));
    // Five notes overlap the range, but only one carries an event identifier.
    EXPECT_EQ(between(start, end, true), QStringList{s("Linked")});
}

TEST_F(UIDatabaseDocumentQueriesTests, TheDefaultOrderPutsTheLaterEndFirstOnTheSameStart) {
    const platform::Date start = utc(2026, 5, 10, 9);
    // "Open" has the lowest title, so it would come before the other two at 9:00 if the title were
    // compared ahead of the end date. It must come last.
    writeNotes({dated(s("Short"), start, utc(2026, 5, 10, 10), s("B")), dated(s("Long"), start, utc(2026, 5, 10, 18), s("B")),
                dated(s("Open"), start, std::nullopt, s("A")), dated(s("Earlier"), utc(2026, 5, 10, 8), std::nullopt)});
    // A missing end date sorts last when descending (nil is the lowest value).
    EXPECT_EQ(between(utc(2026, 5, 10), utc(2026, 5, 11)), (QStringList{s("Earlier"), s("Long"), s("Short"), s("Open")}));
}

// A day in the current zone is [its midnight, the next midnight): 23 hours
// when the clocks go forward, 25 when they go back. Counting 24 hours would
// take in the next morning's first hour, or miss the evening's last.
TEST_F(UIDatabaseDocumentQueriesTests, DayRangesFollowTheLocalCalendarAcrossDaylightSavingChanges) {
    const datestest::PinnedWorld world(utc(2026, 6, 1), "Europe/Berlin");
    writeNotes({
        dated(s("SpringLate"), utc(2026, 3, 29, 21, 30), std::nullopt),      // 23:30 CEST on the 23-hour day
        dated(s("SpringNextDay"), utc(2026, 3, 29, 22, 30), std::nullopt),   // 00:30 on 30 March
        dated(s("AutumnLate"), utc(2026, 10, 25, 22, 30), std::nullopt),     // 23:30 CET on the 25-hour day
        dated(s("AutumnEarly"), utc(2026, 10, 24, 22, 30), std::nullopt),    // 00:30 CEST on 25 October
        dated(s("AutumnEve"), utc(2026, 10, 24, 21, 30), std::nullopt),      // 23:30 on 24 October
    });
    // 29 March in Berlin runs from 23:00 UTC on the 28th to 22:00 UTC on the 29th. Adding 24 hours
    // to its start would reach 23:00 and wrongly take in "SpringNextDay" at 22:30.
    EXPECT_EQ(onDay(orvex::Day(2026, 3, 29)), QStringList{s("SpringLate")});
    EXPECT_EQ(onDay(orvex::Day(2026, 3, 30)), QStringList{s("SpringNextDay")});
    // 25 October runs from 22:00 UTC on the 24th to 23:00 UTC on the 25th. A 24-hour day would
    // stop at 22:00 and lose "AutumnLate" at 22:30.
    EXPECT_EQ(onDay(orvex::Day(2026, 10, 25)), (QStringList{s("AutumnEarly"), s("AutumnLate")}));
    EXPECT_EQ(onDay(orvex::Day(2026, 10, 24)), QStringList{s("AutumnEve")});
}

TEST_F(UIDatabaseDocumentQueriesTests, NotesOfAnEventAndRawAttributeRows) {
    // "N2" has the same title but no event, so a match by title would show up as an extra result.
    Section linked = note(s("N1"), s("D1"), s("Meeting"));
    linked.setEventIdentifier(s("E1"));
    write(project(s("D1"), s("One"), {linked, note(s("N2"), s("D1"), s("Meeting")), note(s("N3"), s("D1"), s("Call"))}));
    CalendarManagerEvent event;
    // Only the identifier is set on the event, which is enough for the link to be found.
    event.setIdentifier(s("E1"));
    EXPECT_EQ(identifiers(sectionsLinkedTo(*database, event, DocumentParts::sections)), QStringList{s("N1")});
    event.setIdentifier(s("E2"));
    EXPECT_TRUE(sectionsLinkedTo(*database, event, DocumentParts::sections).isEmpty());

    // The final true asks for distinct rows: three notes with the titles Meeting, Meeting and Call
    // give two rows, in ascending order.
    const QList<QVariantMap> titles =
        sectionProperties(*database, std::nullopt, {{s("title"), true}}, 0, {s("title")}, {}, true);
    ASSERT_EQ(titles.size(), 2);
    EXPECT_EQ(titles[0].value(s("title")).toString(), s("Call"));
    EXPECT_EQ(titles[1].value(s("title")).toString(), s("Meeting"));
    // A key the notes do not have is refused, not spliced into the query.
    EXPECT_TRUE(sectionProperties(*database, std::nullopt, {}, 0, {s("title; DROP TABLE Section")}, {}, false).isEmpty());
    // All three notes are still there after the refused key.
    EXPECT_EQ(sectionsOfDocument(*database, s("D1"), DocumentParts::sections).size(), 3);
}

TEST_F(UIDatabaseDocumentQueriesTests, AFailedFetchIsLoggedAndGivesNothing) {
    write(project(s("D1"), s("One"), {noteWithParagraphs(s("N1"), s("D1"), 0, 1)}));
    // The predicate itself is well formed: %K takes the key and %@ the value. It fails only when
    // it is fetched, because notes and projects have no such attribute.
    const auto unknownKey = orvex::Predicate::withFormat(s("%K == %@"), {s("noSuchAttribute"), 1});
    librarytests::LogCapture log;
    // A failure and a fetch without matches look alike to the caller, both being an empty list.
    // The log is the only place where they differ.
    EXPECT_TRUE(sections(*database, unknownKey, {}, 0, DocumentParts::forSections).isEmpty());
    EXPECT_TRUE(documents(*database, unknownKey, {}, 0, DocumentParts::all).isEmpty());
    EXPECT_TRUE(log.text().contains(s("Failed to fetch the sections for predicate ")));
    EXPECT_TRUE(log.text().contains(s("Failed to fetch the documents for predicate ")));
    EXPECT_TRUE(log.text().contains(s(" due to error: ")));
}

// Read a slice of paragraphs at a time, a project is the one the whole read
// gives: every note with its paragraphs in order (wherever the slices cut,
// whatever order the rows come in) and their children, none of another
// project's; a project without notes or paragraphs, or none at all, as well.
TEST_F(UIDatabaseDocumentQueriesTests, AProjectReadInSlicesIsTheOneReadWhole) {
    Section first = noteWithParagraphs(s("N1"), s("D1"), 1, 7);
    QList<Paragraph> paragraphs = first.paragraphs();
    // Priorities against the order the rows are written in.
    for (qsizetype index = 0; index < paragraphs.size(); ++index) {
        // Index 0 gets priority 7 and index 6 gets 1, so the paragraphs must be read back in
        // reverse: "N1-P6" first and "N1-P0" last.
        paragraphs[index].setPriority(float(paragraphs.size() - index));
        paragraphs[index].setContentText(platform::AttributedString(s("Line %1").arg(index)));
    }
    paragraphs[2].setTags({tag(s("T1"), paragraphs[2], s("urgent"))});
    // Given as "later" then "home" so that the order by name, T3 before T2, differs from the order
    // of writing.
    paragraphs[5].setTags({tag(s("T2"), paragraphs[5], s("later")), tag(s("T3"), paragraphs[5], s("home"))});
    // The list edited above is a copy. Without putting it back, the note would be written with its
    // original paragraphs.
    first.setParagraphs(paragraphs);
    // Project "D1" has 7 + 3 + 0 = 10 paragraphs, and its notes are written out of priority order.
    write(project(s("D1"), s("Project"), {first, noteWithParagraphs(s("N2"), s("D1"), 0, 3), noteWithParagraphs(s("N3"), s("D1"), 2, 0)}));
    write(project(s("D2"), s("Other"), {noteWithParagraphs(s("N4"), s("D2"), 0, 4)}));
    write(project(s("D3"), s("Notes without paragraphs"), {note(s("N5"), s("D3"))}));
    write(project(s("D4"), s("Empty")));

    // One project with everything, one whose note has no paragraphs and one without notes. The
    // last two check that having no paragraphs to slice still gives the project and its notes.
    for (const char *identifier : {"D1", "D3", "D4"}) {
        const std::optional<Document> whole = document(*database, s(identifier), DocumentParts::all);
        ASSERT_TRUE(whole) << identifier;
        // Size 1 cuts after every paragraph, 2 and 3 cut inside the notes of "D1", with 3 leaving
        // a short last slice of its 10, and 4096 takes everything at once.
        for (const qsizetype perSlice : {1, 2, 3, 4096}) {
            const std::optional<Document> sliced = documentReadInSlices(*database, s(identifier), perSlice);
            ASSERT_TRUE(sliced) << identifier << ' ' << perSlice;
            // Notes, paragraphs and their tags compared whole, in order.
            EXPECT_TRUE(*sliced == *whole) << identifier << ' ' << perSlice;
        }
    }
    // The comparison above would also pass if both ways of reading made the same mistake, so one
    // sliced read is checked against concrete values.
    const std::optional<Document> read = documentReadInSlices(*database, s("D1"), 2);
    ASSERT_TRUE(read);
    ASSERT_EQ(identifiers(read->sections()), (QStringList{s("N2"), s("N1"), s("N3")}));
    // "N1" is second because its priority is 1, between "N2" with 0 and "N3" with 2.
    const QList<Paragraph> &firstRead = read->sections().at(1).paragraphs();
    ASSERT_EQ(firstRead.size(), 7);
    EXPECT_EQ(firstRead.front().identifier(), s("N1-P6"));
    EXPECT_EQ(firstRead.back().contentText().string(), s("Line 0"));
    EXPECT_EQ(identifiers(firstRead.at(1).tags()), (QStringList{s("T3"), s("T2")}));   // by name
    EXPECT_EQ(read->sections().at(0).paragraphs().size(), 3);
    EXPECT_TRUE(read->sections().at(2).paragraphs().isEmpty());

    // A project that does not exist gives no value, unlike the empty "D4", which gives a document
    // without notes.
    EXPECT_FALSE(documentReadInSlices(*database, s("Missing"), 2));
}

// A new undated note takes the next number only when the project's notes are
// numbered 0, 1, 2, … without gap or repeat; every other project is read whole
// to place it. Each case is read from the file and with the notes pending.
TEST_F(UIDatabaseDocumentQueriesTests, ANewNoteTakesTheNextNumberOnlyInAProjectNumberedWithoutGapOrRepeat) {
    struct Case {
        const char *name;
        QList<std::optional<float>> priorities;   // none: the row has no priority
        // The expected count, which is also the next free number: 3 for notes 0, 1, 2. No value
        // means the numbering cannot be relied on.
        std::optional<qsizetype> count;
    };
    // The refused cases each break one easy shortcut. {0, 2} and {1, 2, 3} have distinct whole
    // numbers, so counting distinct values is not enough. {1, none} would look like 0, 1 if a
    // missing priority were read as 0, and {none} alone would look like a project with one note.
    const QList<Case> cases{
        {"empty", {}, 0},
        {"in order", {0, 1, 2}, 3},
        {"out of order", {2, 0, 1}, 3},
        {"equal", {0, 1, 1}, std::nullopt},
        {"all equal", {0, 0}, std::nullopt},
        {"gap", {0, 2}, std::nullopt},
        {"not from zero", {1, 2, 3}, std::nullopt},
        {"negative", {-1, 0, 1}, std::nullopt},
        {"negative filling a gap", {0, -1}, std::nullopt},
        {"fraction", {0, 0.5f}, std::nullopt},
        {"missing", {1, std::nullopt}, std::nullopt},
        {"missing alone", {std::nullopt}, std::nullopt},
    };
    for (const bool saved : {true, false}) {
        for (const Case &testCase : cases) {
            SCOPED_TRACE(std::string(testCase.name) + (saved ? " saved" : " pending"));
            // All cases share one database and their rows stay there, so each case needs
            // identifiers of its own, separate for the saved and the pending round.
            const QString projectIdentifier = QString::fromLatin1(testCase.name) + (saved ? s("-saved") : s("-pending"));
            // Another project's notes, numbered alike, are not counted.
            const QString otherIdentifier = projectIdentifier + s("-other");
            write(project(otherIdentifier, s("Other"), {noteWithParagraphs(otherIdentifier + s("-N"), otherIdentifier, 0, 0)}));
            QList<Section> notes;
            for (qsizetype index = 0; index < testCase.priorities.size(); ++index) {
                // Tests whether a priority is present, not its value, so a priority of 0 is still
                // written here. The missing ones are added as raw rows below.
                if (const std::optional<float> priority = testCase.priorities.at(index))
                    notes.append(noteWithParagraphs(projectIdentifier + s("-N%1").arg(index), projectIdentifier, *priority, 0));
            }
            write(project(projectIdentifier, s("Project"), notes));
            database->managedObjectContext()->performAndWait([&] {
                for (qsizetype index = 0; index < testCase.priorities.size(); ++index) {
                    if (testCase.priorities.at(index))
                        continue;
                    // A Section is given a plain float as priority, so a row without one is
                    // inserted directly with just its own and its project's identifier. The index
                    // is reused, which keeps the identifiers distinct from the notes written
                    // above.
                    const auto row = database->managedObjectContext()->insertNewObject(UIDatabaseModel::section);
                    row->setValue(projectIdentifier + s("-N%1").arg(index), s("identifier"));
                    row->setValue(projectIdentifier, s("storeIdentifier"));
                }
            });
            if (saved)
                commit();
            // In the pending round this runs before the commit, so the count has to include
            // changes that have not reached the file.
            EXPECT_EQ(consecutivelyNumberedSectionCount(*database, projectIdentifier), testCase.count);
            // Saves what the pending case left behind, so the next case starts with only its own
            // changes outstanding.
            if (!saved)
                commit();
        }
    }
}
