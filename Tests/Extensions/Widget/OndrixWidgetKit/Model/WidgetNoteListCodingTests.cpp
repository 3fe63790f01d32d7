/*
 * Checks the JSON form of the widget's note lists in both directions. One fixture file shows that
 * every field is read, and a round trip shows that writing loses nothing. The failure cases start
 * from a small valid file built in memory, apply one change to it and sort the result, or the
 * exception thrown, into an Outcome. Reading is strict: a single bad value fails the whole file,
 * so no case expects a partly read list.
 */
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <functional>
#include "Core/DecodingError.h"
#include "OndrixWidgetKit/Model/WidgetListSourceError.h"
#include "OndrixWidgetKit/Model/WidgetNoteList.h"
#include "OndrixWidgetKit/Model/WidgetNoteListCoding.h"
#include "Platform/Values/JsonError.h"
#include "Support/TestSupport.h"

using namespace ondrix;
using platform::Date;

namespace {

// Reads from the source tree through a path set at build time, so the working directory doesn't
// matter. A file that can't be opened is reported here, but the function still returns, with empty
// data, because a fatal assertion can't be used in a function that returns a value.
QByteArray fixture(const QString &name) {
    QFile file(QStringLiteral(ONDRIX_WIDGET_TEST_SOURCE_DIR)
               + QStringLiteral("/Tests/Extensions/Widget/OndrixWidgetKit/Model/Fixtures/") + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll();
}

// Holds every key a note must have and leaves out the optional dates, so removing any one of these
// keys turns a valid file into a failing one.
QJsonObject validNote() {
    return QJsonObject{
        {"title", "T"}, {"sampleContentText", "S"}, {"projectTitle", "P"},
        {"projectColor", QJsonObject{{"red", 0.1}, {"green", 0.2}, {"blue", 0.3}, {"alpha", 1}}},
        {"isOnTheOndrix", false}, {"isCompleted", false}, {"isLinkedToCalendarEvent", false},
        {"sectionIdentifier", "N1"}, {"documentIdentifier", "D1"}, {"categoryIdentifier", "C1"},
    };
}

// Dates are plain numbers, counted in seconds from the platform's reference date. The title and
// accent colour are left out because a list is valid without them.
QJsonObject validList() {
    return QJsonObject{{"creationDate", 0}, {"date", 100}, {"source", QJsonObject{{"label", "upcoming"}}},
                       {"notes", QJsonArray{validNote()}}};
}

/// A one-list file after a change to the list (and through it, its note).
QByteArray fileWith(const std::function<void(QJsonObject &list, QJsonObject &note)> &change) {
    QJsonObject list = validList();
    // The note is changed as a separate copy, because QJsonArray hands out its elements by value
    // and an edit made to one taken from the list would be lost.
    QJsonObject note = validNote();
    change(list, note);
    // The changed note goes back only while the list still has a filled notes array. Otherwise the
    // cases that remove the notes, empty them or replace them with an object would have their
    // change overwritten here.
    if (list.contains("notes") && list.value("notes").isArray() && !list.value("notes").toArray().isEmpty())
        list.insert("notes", QJsonArray{note});
    return QJsonDocument(QJsonArray{list}).toJson();
}

enum class Outcome { decodes, keyNotFound, typeMismatch, unknownLabel, malformed };

// Decoding errors other than keyNotFound count as typeMismatch. An exception of a type not caught
// here leaves the function and fails the test that called it, so a new kind of failure can't pass
// for one of these outcomes.
Outcome outcomeOf(const QByteArray &data) {
    try {
        (void)decodeWidgetNoteLists(data);
        return Outcome::decodes;
    } catch (const DecodingError &error) {
        return error.errorCase() == DecodingError::Case::keyNotFound ? Outcome::keyNotFound : Outcome::typeMismatch;
    } catch (const WidgetListSourceError &) {
        return Outcome::unknownLabel;
    } catch (const platform::JsonError &) {
        return Outcome::malformed;
    }
}

} // namespace

TEST(WidgetNoteListCodingTests, FixtureFileReadsEveryField) {
    const QList<WidgetNoteList> lists = decodeWidgetNoteLists(fixture("Upcoming.json"));
    ASSERT_EQ(lists.size(), 2);
    const WidgetNoteList &first = lists.first();
    EXPECT_EQ(first.creationDate(), Date::withTimeIntervalSinceReferenceDate(788918400));
    EXPECT_EQ(first.date(), Date::withTimeIntervalSinceReferenceDate(788925600.5));
    EXPECT_EQ(first.source(), WidgetListSource::upcoming());  // the stray identifier is ignored
    EXPECT_EQ(first.title(), QStringLiteral("Written by the application"));
    EXPECT_EQ(first.accentColor(), WidgetColor(0.2, 0.4, 0.6, 0.8));
    ASSERT_EQ(first.notes().size(), 2);
    const WidgetNote planned = first.notes().at(0);
    EXPECT_EQ(planned.title(), QStringLiteral("Plan the week"));
    EXPECT_EQ(planned.projectColor(), WidgetColor(1, 0.39, 0, 1));
    EXPECT_TRUE(planned.isOnTheOndrix());
    EXPECT_FALSE(planned.isCompleted());
    EXPECT_TRUE(planned.isLinkedToCalendarEvent());
    EXPECT_EQ(planned.startDate(), Date::withTimeIntervalSinceReferenceDate(788929200));
    EXPECT_EQ(planned.endDate(), Date::withTimeIntervalSinceReferenceDate(788932800));
    EXPECT_EQ(planned.lastEditedDate(), std::nullopt);
    EXPECT_EQ(planned.documentIdentifier(), QStringLiteral("P 2"));
    const WidgetNote old = first.notes().at(1);
    EXPECT_EQ(old.startDate(), std::nullopt);  // null reads as absent
    EXPECT_EQ(old.lastEditedDate(), Date::withTimeIntervalSinceReferenceDate(788832000));
    EXPECT_EQ(old.categoryIdentifier(), QString());

    const WidgetNoteList &second = lists.at(1);
    EXPECT_EQ(second.source(), WidgetListSource::note(QStringLiteral("A1")));
    EXPECT_TRUE(second.notes().isEmpty());
    EXPECT_EQ(second.accentColor(), std::nullopt);
    EXPECT_EQ(second.title(), std::nullopt);
    // The second list also covers the defaults: without a title, colour or relevance in the file,
    // the first two stay absent and the relevance is zero.
    EXPECT_EQ(second.relevance(), (TimelineEntryRelevance{0.0f, 0.0}));
}

TEST(WidgetNoteListCodingTests, WrittenFilesReadBackUnchangedAndLeaveAbsentValuesOut) {
    QList<WidgetNoteList> lists = decodeWidgetNoteLists(fixture("Upcoming.json"));
    // The added list brings in what the fixture lacks: a project source, a date before the
    // reference date and a large creation date with a fraction. Both fractions, 0.25 and 0.125,
    // are exact in binary, so the lists can be compared for plain equality after the round trip.
    WidgetNoteList project(Date::withTimeIntervalSinceReferenceDate(-12.25), WidgetListSource::project("P 2"));
    project.setCreationDate(Date::withTimeIntervalSinceReferenceDate(1.0e9 + 0.125));
    lists.append(project);
    const QByteArray written = encodeWidgetNoteLists(lists);
    EXPECT_EQ(decodeWidgetNoteLists(written), lists);
    // The whole text is searched, titles and identifiers included, so the fixture must not use
    // this word in any of its strings.
    EXPECT_FALSE(written.contains("null"));
    EXPECT_FALSE(written.contains("endDate\": null"));
}

// The cases draw the line between absent and wrong. Null counts as absent: it gives keyNotFound
// for a required key such as the date, and decodes for an optional one such as the start date. A
// value of another type is never converted, so 1 is no flag and 7 no identifier. Unknown keys are
// ignored, but an unknown label fails.
TEST(WidgetNoteListCodingTests, StrictReadingAcceptsOrFailsTheWholeFile) {
    using Change = std::function<void(QJsonObject &, QJsonObject &)>;
    const struct {
        const char *name;
        Change change;
        Outcome expected;
    } cases[] = {
        {"valid", [](QJsonObject &, QJsonObject &) {}, Outcome::decodes},
        {"unknown keys anywhere", [](QJsonObject &l, QJsonObject &n) { l.insert("x", 1); n.insert("y", QJsonArray()); }, Outcome::decodes},
        {"upcoming with a stray identifier", [](QJsonObject &l, QJsonObject &) { l.insert("source", QJsonObject{{"label", "upcoming"}, {"sectionIdentifier", "A"}}); }, Outcome::decodes},
        {"note source with its identifier", [](QJsonObject &l, QJsonObject &) { l.insert("source", QJsonObject{{"label", "note"}, {"sectionIdentifier", "A"}}); }, Outcome::decodes},
        {"note source without its identifier", [](QJsonObject &l, QJsonObject &) { l.insert("source", QJsonObject{{"label", "note"}, {"documentIdentifier", "A"}}); }, Outcome::keyNotFound},
        {"project source without its identifier", [](QJsonObject &l, QJsonObject &) { l.insert("source", QJsonObject{{"label", "project"}}); }, Outcome::keyNotFound},
        {"label with a capital", [](QJsonObject &l, QJsonObject &) { l.insert("source", QJsonObject{{"label", "Upcoming"}}); }, Outcome::unknownLabel},
        {"unknown label", [](QJsonObject &l, QJsonObject &) { l.insert("source", QJsonObject{{"label", "calendar"}}); }, Outcome::unknownLabel},
        {"label not a string", [](QJsonObject &l, QJsonObject &) { l.insert("source", QJsonObject{{"label", 1}}); }, Outcome::typeMismatch},
        {"no creation date", [](QJsonObject &l, QJsonObject &) { l.remove("creationDate"); }, Outcome::keyNotFound},
        {"null date", [](QJsonObject &l, QJsonObject &) { l.insert("date", QJsonValue::Null); }, Outcome::keyNotFound},
        {"date as text", [](QJsonObject &l, QJsonObject &) { l.insert("date", "2026-12-13"); }, Outcome::typeMismatch},
        {"no notes", [](QJsonObject &l, QJsonObject &) { l.remove("notes"); }, Outcome::keyNotFound},
        {"empty notes", [](QJsonObject &l, QJsonObject &) { l.insert("notes", QJsonArray()); }, Outcome::decodes},
        {"notes not an array", [](QJsonObject &l, QJsonObject &) { l.insert("notes", QJsonObject()); }, Outcome::typeMismatch},
        {"null accent", [](QJsonObject &l, QJsonObject &) { l.insert("accentColor", QJsonValue::Null); }, Outcome::decodes},
        {"accent without alpha", [](QJsonObject &l, QJsonObject &) { l.insert("accentColor", QJsonObject{{"red", 1}, {"green", 1}, {"blue", 1}}); }, Outcome::keyNotFound},
        {"title not a string", [](QJsonObject &l, QJsonObject &) { l.insert("title", 5); }, Outcome::typeMismatch},
        {"isOnTheOndrix missing", [](QJsonObject &, QJsonObject &n) { n.remove("isOnTheOndrix"); }, Outcome::keyNotFound},
        {"flag as 1", [](QJsonObject &, QJsonObject &n) { n.insert("isCompleted", 1); }, Outcome::typeMismatch},
        {"flag as text", [](QJsonObject &, QJsonObject &n) { n.insert("isCompleted", "true"); }, Outcome::typeMismatch},
        {"null start date", [](QJsonObject &, QJsonObject &n) { n.insert("startDate", QJsonValue::Null); }, Outcome::decodes},
        {"start date as text", [](QJsonObject &, QJsonObject &n) { n.insert("startDate", "today"); }, Outcome::typeMismatch},
        {"null title", [](QJsonObject &, QJsonObject &n) { n.insert("title", QJsonValue::Null); }, Outcome::keyNotFound},
        {"identifier as number", [](QJsonObject &, QJsonObject &n) { n.insert("sectionIdentifier", 7); }, Outcome::typeMismatch},
        {"project colour as text", [](QJsonObject &, QJsonObject &n) { n.insert("projectColor", "#FF0000"); }, Outcome::typeMismatch},
        {"category missing", [](QJsonObject &, QJsonObject &n) { n.remove("categoryIdentifier"); }, Outcome::keyNotFound},
    };
    for (const auto &c : cases)
        EXPECT_EQ(outcomeOf(fileWith(c.change)), c.expected) << c.name;
}

// Text that is no JSON document is malformed, while valid JSON of the wrong shape is a
// typeMismatch. A bare string falls in the first group, because a document must be an array or an
// object here. A leading byte order mark is skipped, and an empty array is a valid file with no
// lists.
TEST(WidgetNoteListCodingTests, TopLevelMustBeAnArrayOfObjects) {
    const struct {
        QByteArray text;
        Outcome expected;
    } cases[] = {
        {"[]", Outcome::decodes},
        {"\xEF\xBB\xBF[]", Outcome::decodes},
        {"{}", Outcome::typeMismatch},
        {"[1]", Outcome::typeMismatch},
        {"[null]", Outcome::typeMismatch},
        {"", Outcome::malformed},
        {"[", Outcome::malformed},
        {"[] []", Outcome::malformed},
        {"\"text\"", Outcome::malformed},
    };
    for (const auto &c : cases)
        EXPECT_EQ(outcomeOf(c.text), c.expected) << c.text.toStdString();
    EXPECT_TRUE(decodeWidgetNoteLists("[]").isEmpty());
}

TEST(WidgetNoteListCodingTests, FailureNamesWhereTheFileWentWrong) {
    const QByteArray data = fileWith([](QJsonObject &, QJsonObject &n) { n.remove("isOnTheOndrix"); });
    try {
        (void)decodeWidgetNoteLists(data);
        FAIL() << "decoded";
    } catch (const DecodingError &error) {
        // The key is the full path from the top of the file, with array positions counted from 0:
        // first list, its first note, then the missing key.
        EXPECT_EQ(error.key(), QStringLiteral("[0].notes[0].isOnTheOndrix"));
    }
}
