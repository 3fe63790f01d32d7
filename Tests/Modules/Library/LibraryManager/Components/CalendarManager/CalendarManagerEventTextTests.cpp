/*
 * Checks the texts a calendar manager derives from events, and the paragraphs that are added to a
 * note made for an event. Text actions name what is wanted and carry optional values that select a
 * format or a single detail; the manager answers with a string or with nothing. For details such
 * as attendees, the item is saved in the store and compared into the mirror before the mirrored
 * event is asked about. Time zone and locale are process-wide defaults, fixed for each test
 * because the expected strings depend on both.
 */
#include <gtest/gtest.h>
#include "CalendarEventFixture.h"
#include "LibraryManager/Components/CalendarManager/CalendarNoteStore.h"
#include "LibraryManager/Components/CalendarManager/EventSectionFilling.h"
#include "LibraryManager/Components/CalendarManager/StoredEventText.h"
#include "Models/Paragraph.h"
#include "Models/Section.h"
#include "Platform/Core/Locale.h"
#include "Platform/Dates/TimeZone.h"
#include "Platform/Values/AttributedString.h"
#include "TextTransformation/Actions/TextAction.h"

using namespace calendarmanagertests;
using ondrix::CalendarManagerEvent;
using platform::StoredEvent;

namespace {

/// ICU writes a narrow no-break space before "AM"/"PM" and thin spaces in
/// ranges; the expectations use plain spaces.
QString plain(const std::optional<QString> &text) {
    // A missing text becomes a visible marker, so a row that yields nothing fails with a readable
    // message instead of reading an empty optional.
    if (!text)
        return "<none>";
    QString result = *text;
    result.replace(QChar(0x202F), ' ').replace(QChar(0x2009), ' ');
    return result;
}

ondrix::TextAction action(const QString &name, const QMap<QString, QString> &values = {}) {
    ondrix::TextAction result;
    result.action = name;
    result.values = values;
    return result;
}

QStringList paragraphTexts(const ondrix::Section &section) {
    QStringList texts;
    for (const ondrix::Paragraph &paragraph : section.paragraphs())
        texts.append(paragraph.contentText().string());
    return texts;
}

/// The fixture in UTC and American English.
class CalendarManagerEventTextTests : public CalendarEventFixture {
protected:
    void SetUp() override {
        // Both defaults are set before the base fixture starts, so whatever it creates already
        // sees them. TearDown goes the other way round and clears them last, which keeps them from
        // leaking into other tests.
        platform::TimeZone::setDefault(platform::TimeZone::gmt());
        platform::Locale::setCurrent(platform::Locale("en_US"));
        CalendarEventFixture::SetUp();
    }
    void TearDown() override {
        CalendarEventFixture::TearDown();
        platform::TimeZone::setDefault(std::nullopt);
        platform::Locale::setCurrent(std::nullopt);
    }
};

TEST_F(CalendarManagerEventTextTests, titleAndDateTextsFollowTheActionsValues) {
    CalendarManagerEvent timed;
    // Surrounding white space is dropped and the line break inside becomes a space, giving "Team
    // lunch".
    timed.setTitle("  Team\nlunch \t");
    timed.setStartDate(at(0));
    timed.setEndDate(at(1.5 * hour));
    CalendarManagerEvent twoDays = timed;
    twoDays.setEndDate(at(day + hour));
    CalendarManagerEvent allDay = timed;
    allDay.setIsAllDay(true);
    // at(0) is noon, so the event runs from midnight on 1 January to midnight on 2 January. That
    // end is exclusive: the "end" value gives Jan 1, 2025, and the 24 hours count as one day.
    allDay.setStartDate(at(-12 * hour));
    allDay.setEndDate(at(12 * hour));
    CalendarManagerEvent noEnd = timed;
    noEnd.setEndDate(std::nullopt);

    EXPECT_EQ(calendars->info(action("event-title"), timed), "Team lunch");
    // An action name without a text of its own gives no value, not an empty string.
    EXPECT_FALSE(calendars->info(action("event-where"), timed));
    // Without values the format follows the event: a timed one shows its range, while an all-day
    // one or one without an end shows only the day. A "default" value picks another form, and a
    // "start" value is used as a date pattern, so yyyy-MM-dd gives 2025-01-01.
    const struct {
        const char *name;
        CalendarManagerEvent event;
        QMap<QString, QString> values;
        const char *text;
    } cases[] = {
        {"one day", timed, {}, "Jan 1, 2025, 12:00 PM – 1:30 PM"},
        {"two days, short", twoDays, {{"default", "short"}}, "1/1/25, 12:00 PM – 1/2/25, 1:00 PM"},
        {"all day", allDay, {}, "Wed, Jan 1, 2025"},
        {"no end", noEnd, {}, "Wed, Jan 1, 2025"},
        {"start pattern", timed, {{"start", "yyyy-MM-dd"}}, "2025-01-01"},
        {"end of an all-day event", allDay, {{"default", "end"}}, "Jan 1, 2025"},
        {"duration", timed, {{"default", "duration"}}, "1 hour, 30 minutes"},
        {"duration in days", allDay, {{"default", "duration"}}, "1 days"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(plain(calendars->info(action("event-date", c.values), c.event)), QString::fromUtf8(c.text)) << c.name;
}

TEST_F(CalendarManagerEventTextTests, notesTextsComeFromTheStoreDetails) {
    StoredEvent item = add("Review", 0);
    item.location = "Room 1";
    item.status = platform::StoredEventStatus::tentative;
    platform::StoredParticipant organizer;
    organizer.name = "Ada";
    organizer.participantType = platform::StoredParticipantType::person;
    auto person = [](const char *name, platform::StoredParticipantStatus status) {
        platform::StoredParticipant participant;
        participant.name = name;
        participant.participantType = platform::StoredParticipantType::person;
        participant.participantStatus = status;
        return participant;
    };
    // The room, the current user and Ada, who is the organizer, are attendees that the invitee
    // text must leave out. Of five attendees only Ben and Cy remain, and Ben comes first although
    // Cy is stored first.
    platform::StoredParticipant room = person("Room 1", platform::StoredParticipantStatus::accepted);
    room.participantType = platform::StoredParticipantType::room;
    platform::StoredParticipant me = person("Me", platform::StoredParticipantStatus::accepted);
    me.isCurrentUser = true;
    item.organizer = organizer;
    item.attendees = {person("Cy", platform::StoredParticipantStatus::tentative), person("Ada", platform::StoredParticipantStatus::accepted),
                      person("Ben", platform::StoredParticipantStatus::accepted), room, me};
    // The details have to be in the store, and a comparison has to run, before the mirrored event
    // can be fetched by its title.
    store->saveEvent(item, platform::CalendarSpan::thisEvent);
    compare();
    const CalendarManagerEvent review = mirrored("Review");

    // A detail the event lacks, such as the URL, gives nothing, and so does "all". Without a value
    // the details are joined into one sentence, checked after the loop.
    const struct {
        const char *value;
        std::optional<QString> text;
    } cases[] = {
        {"location", "Room 1"},
        {"status", "Tentative"},
        {"organizer", "Ada"},
        {"invitees", "With Ben and Cy"},
        {"url", std::nullopt},
        {"all", std::nullopt},
    };
    for (const auto &c : cases) {
        const std::optional<QString> text = calendars->info(action("event-notes", {{"default", c.value}}), review);
        EXPECT_EQ(text, c.text) << c.value;
    }
    EXPECT_EQ(calendars->info(action("event-notes"), review), "Organized by Ada with Ben and Cy at Room 1.");
}

TEST_F(CalendarManagerEventTextTests, fillingANoteAddsDetailsAroundItsOwnParagraphs) {
    StoredEvent weekly;
    weekly.calendarIdentifier = "WORK";
    weekly.title = "Weekly";
    weekly.startDate = at(0);
    weekly.endDate = at(hour);
    weekly.location = "Room 1";
    weekly.url = "https://example.org/agenda";
    // The blank lines and the marker line are deliberate input: text from the marker line onwards
    // must not reach the note, so "Agenda" is expected there and "Dial-in" is not.
    weekly.notes = "Agenda\n\n\nBudget\n-::~:~::\nDial-in details";
    store->addRecurringEvent(weekly, {at(0), at(7 * day)});
    compare();
    const QList<StoredEvent> occurrences = storeEvents("Weekly");
    ASSERT_EQ(occurrences.size(), 2);

    // The note of the first occurrence, and a newer note of another series.
    ondrix::Section earlier = note(s("n-first"), s("P"), s("First week"));
    // The link to the mirrored event is what lets the later occurrence find this note as a
    // previous one. It is committed before the note store is made and asked.
    earlier.setEvent(mirrored("Weekly"));
    write(project(s("P"), s("Plans"), {earlier}));
    commit();

    ondrix::Section section = note(s("n-second"), s("P"), s("Second week"));
    ondrix::Paragraph own;
    own.setContentText(platform::AttributedString("Mine"));
    section.setParagraphs({own});
    const std::unique_ptr<ondrix::CalendarNoteStore> notes = ondrix::CalendarNoteStore::make(*manager);
    ASSERT_TRUE(notes);
    const QStringList edited = ondrix::populate(section, occurrences[1], notes.get());

    const QStringList texts = paragraphTexts(section);
    // The checks below index up to the fifth paragraph and join the rest, so the test stops here
    // if fewer than six came back. The location goes above the note's own paragraph; link,
    // previous notes and event notes follow it.
    ASSERT_GE(texts.size(), 6) << texts.join(" | ").toStdString();
    EXPECT_EQ(texts[0], "At Room 1.");
    EXPECT_EQ(texts[1], "Mine");
    EXPECT_TRUE(texts[2].contains("example.org")) << texts[2].toStdString();
    EXPECT_TRUE(texts[3].startsWith("Previous Notes: ")) << texts[3].toStdString();
    EXPECT_TRUE(texts[3].contains("First week")) << texts[3].toStdString();
    EXPECT_EQ(texts[4], "Notes from Calendar Event:");
    EXPECT_TRUE(texts.mid(5).join(' ').contains("Agenda"));
    EXPECT_FALSE(texts.join(' ').contains("Dial-in"));
    // The returned list names paragraphs by identifier and includes the newly added location
    // paragraph. Added paragraphs must also carry the identifier of the note they were put in,
    // like the one it already had.
    EXPECT_TRUE(edited.contains(section.paragraphs()[0].identifier()));
    for (const ondrix::Paragraph &paragraph : section.paragraphs())
        EXPECT_EQ(paragraph.sectionIdentifier(), "n-second");

    // Without a UI database, detail or notes: nothing but what the note had.
    ondrix::Section plainNote = note(s("n-plain"), s("P"));
    plainNote.setParagraphs({own});
    StoredEvent bare = occurrences[1];
    bare.location.reset();
    // The event does have a URL, but one with the ondrix scheme adds no link paragraph, unlike the
    // web address above.
    bare.url = "ondrix://note/n-first";
    // The marker stands at the very start, so nothing is left of the notes and their heading is
    // not added either.
    bare.notes = "-::~:~:: only boilerplate";
    (void)ondrix::populate(plainNote, bare, nullptr);
    EXPECT_EQ(paragraphTexts(plainNote), QStringList({"Mine"}));
}

} // namespace
