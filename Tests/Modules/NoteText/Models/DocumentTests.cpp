/*
 * Checks how a Document keeps its list of notes: their order by date, their priorities, the store
 * identifier stamped on them, and what survives a trip through a property dictionary or JSON. The
 * helpers build notes at day offsets from a fixed instant and hand them to a document through
 * setSections, so a test can start from a list in whatever order it needs. The tests then change
 * the document and read the outcome back as lists of titles and priorities. Some also compare
 * storage through sharesStorage, to show that a document or note needing no change is not written
 * to.
 */
#include "Models/Document.h"

#include <gtest/gtest.h>
#include <cmath>
#include "Core/FoundationBundle.h"
#include "Models/InlineMetadataRepresentable.h"
#include "OrvexFoundation/Text/Localization.h"
#include "Platform/Core/Error.h"
#include "Platform/Values/AttributedString.h"
#include "Platform/Values/Value.h"
#include "Models/ParagraphStyle.h"
#include "Support/TestSupport.h"

using namespace ondrix;
using platform::Date;

namespace {

// Days of a fixed 86400 seconds keep the offsets plain arithmetic, with no calendar or daylight
// saving rules involved.
constexpr double day = 86400;
// A fixed instant, so that the expected order does not depend on the clock. The tests treat it as
// day 0; offset 2 lies 172800 seconds later.
const Date monday = Date::withTimeIntervalSinceReferenceDate(760000000);

// A note whose dates are the given days after `monday` (none for no date).
Section note(const char *title, std::optional<double> startDay, std::optional<double> endDay = std::nullopt) {
    // A date that is not given is not set at all. Offset 0 still counts as a date, because the
    // checks below ask whether the optional holds a value, not whether the number is nonzero.
    Section section;
    section.setTitle(QString::fromLatin1(title));
    if (startDay)
        section.setStartDate(monday.addingTimeInterval(*startDay * day));
    if (endDay)
        section.setEndDate(monday.addingTimeInterval(*endDay * day));
    return section;
}

// Titles in list order, so that one comparison checks both which notes are present and where each
// one stands.
QStringList titles(const Document &document) {
    QStringList titles;
    for (const Section &section : document.sections())
        titles.append(section.title());
    return titles;
}

QList<float> priorities(const Document &document) {
    QList<float> priorities;
    for (const Section &section : document.sections())
        priorities.append(section.priority());
    return priorities;
}

// The list goes in as given: setSections stamps the notes with the document's identifier but
// neither sorts nor renumbers them. Cases that start out of date order, or with a priority that
// does not fit, rely on this.
Document documentWith(const QList<Section> &sections) {
    Document document;
    document.setSections(sections);
    return document;
}

} // namespace

TEST(DocumentTests, NewProjectHasItsDefaults) {
    const Document document;
    EXPECT_EQ(document.title(), orvex::localized("models.defaultDocumentTitle", foundationBundle()));
    EXPECT_EQ(document.author(), orvex::localized("models.anonymousAuthor", foundationBundle()));
    // Guards the two comparisons above, which would also pass if a failed lookup handed back the
    // key on both sides.
    EXPECT_NE(document.title(), "models.defaultDocumentTitle");
    EXPECT_EQ(document.type(), DocumentType::generic);
    EXPECT_EQ(document.status(), DocumentStatus::ongoing);
    EXPECT_FALSE(document.isHidden());
    EXPECT_TRUE(document.sections().isEmpty());
    EXPECT_EQ(document.displaySortOrder(), DisplaySortOrder::newestFirst);
    // The length of a UUID in text form: 32 hexadecimal digits and 4 hyphens. The next check
    // requires its letters to be upper case.
    EXPECT_EQ(document.identifier().size(), 36);
    EXPECT_EQ(document.identifier(), document.identifier().toUpper());
    EXPECT_EQ(document.storeIdentifier(), document.identifier());
    // The document's edited date is derived from its notes, so an empty list gives none.
    EXPECT_FALSE(document.editedDate());
    EXPECT_NE(Document().identifier(), document.identifier());
}

// Raw values are what gets stored, descriptions are what gets shown, and the two may differ:
// markedDeleted is described as "deleted", yet "deleted" does not read back as a status. Reading a
// raw value is case-sensitive and gives nullopt for text that matches no case.
TEST(DocumentTests, EnumerationsHaveTheirRawValuesAndDescriptions) {
    EXPECT_EQ(rawValue(DocumentStatus::markedDeleted), "markedDeleted");
    EXPECT_EQ(description(DocumentStatus::markedDeleted), "deleted");
    EXPECT_EQ(description(DocumentStatus::archived), "archived");
    EXPECT_EQ(orvex::fromRawValue<DocumentStatus>(QStringLiteral("deleted")), std::nullopt);
    EXPECT_EQ(orvex::fromRawValue<DocumentType>(QStringLiteral("meeting")), DocumentType::meeting);
    EXPECT_EQ(orvex::fromRawValue<DocumentType>(QStringLiteral("Meeting")), std::nullopt);
    EXPECT_EQ(orvex::fromRawValue<DisplaySortOrder>(QStringLiteral("oldestFirst")), DisplaySortOrder::oldestFirst);
    EXPECT_EQ(description(DisplaySortOrder::oldestFirst),
              orvex::localized("models.earliestDayFirstDisplayOrder", foundationBundle()));
    EXPECT_EQ(orvex::fromRawValue<DocumentProperty>(QStringLiteral("displaySortOrder")), DocumentProperty::displaySortOrder);
    EXPECT_EQ(orvex::fromRawValue<DocumentProperty>(QStringLiteral("paragraphs")), std::nullopt);
}

// A note's date key is its end date if it has one, otherwise its start date; without a start date
// it has no key, whatever its end date. A dated note goes before the first note with a strictly
// later key, passing over undated ones, or to the end if there is none. With existing days 1, 2, 3
// and a new 2, the search passes the equal 2 and stops at 3, giving a, b, x, c.
TEST(DocumentTests, AddingPlacesNotesByDateKey) {
    // The cases that start out of order pin that add() does not sort the list. With days 1, 6,
    // none and 3, a note for day 4 stops at the 6, and the 3 further on stays where it was.
    const struct {
        const char *name;
        QList<Section> existing;
        Section added;
        QStringList expected;
    } cases[] = {
        {"undated note goes last even with an end date", {note("a", 1), note("b", 3)}, note("x", std::nullopt, 0),
         {"a", "b", "x"}},
        {"dated note into undated notes goes last", {note("a", std::nullopt), note("b", std::nullopt)}, note("x", 0),
         {"a", "b", "x"}},
        {"equal keys: after the existing ones", {note("a", 1), note("b", 2), note("c", 3)}, note("x", 2),
         {"a", "b", "x", "c"}},
        {"end date earlier than another's start sorts before it", {note("a", 3)}, note("x", 0, 2), {"x", "a"}},
        {"end date decides, not start date", {note("a", 3)}, note("x", 1, 4), {"a", "x"}},
        {"undated notes are passed over", {note("u", std::nullopt), note("a", 5)}, note("x", 2), {"u", "x", "a"}},
        {"into an empty project", {}, note("x", 2), {"x"}},
        {"into the front", {note("a", 1), note("b", 2)}, note("x", 0), {"x", "a", "b"}},
        {"notes out of order: before the first later one", {note("c", 5), note("a", 1), note("d", 6)}, note("x", 2),
         {"x", "c", "a", "d"}},
        {"notes out of order, undated between", {note("a", 1), note("d", 6), note("u", std::nullopt), note("b", 3)},
         note("x", 4), {"a", "x", "d", "u", "b"}},
    };
    for (const auto &c : cases) {
        Document document = documentWith(c.existing);
        document.add(c.added);
        EXPECT_EQ(titles(document), c.expected) << c.name;
        // After an insertion the priority of each note equals its list position, including the
        // notes that were there before. Small whole numbers are exact as floats, so plain equality
        // is enough.
        QList<float> expectedPriorities;
        for (qsizetype index = 0; index < c.expected.size(); ++index)
            expectedPriorities.append(float(index));
        EXPECT_EQ(priorities(document), expectedPriorities) << c.name;
        for (const Section &section : document.sections())
            EXPECT_EQ(section.storeIdentifier(), document.identifier()) << c.name;
    }
}

// A listed note is compared with its nearest dated neighbours, so b on day 3 is measured against a
// on day 1 and c on day 5, past the undated u between them. Equal keys are in order, and an
// undated note does not need moving. A note that is not in the list needs placing when some note
// has a later key: day 4 does because of c, day 5 does not.
TEST(DocumentTests, WhetherANoteStandsOutOfDateOrder) {
    Document document = documentWith({note("a", 1), note("u", std::nullopt), note("b", 3), note("c", 5)});
    const Section b = document.sections().at(2);
    // Changes a copy of b that keeps b's identifier, so the document can match it to its entry
    // while the list itself stays as it was. A date left out is cleared on the copy, not kept.
    const auto moved = [&](std::optional<double> startDay, std::optional<double> endDay = std::nullopt) {
        Section changed = b;
        changed.setStartDate(startDay ? std::optional<Date>(monday.addingTimeInterval(*startDay * day)) : std::nullopt);
        changed.setEndDate(endDay ? std::optional<Date>(monday.addingTimeInterval(*endDay * day)) : std::nullopt);
        return changed;
    };
    const struct {
        const char *name;
        Section section;
        bool expected;
    } cases[] = {
        {"in order", b, false},
        {"equal to the note before", moved(1), false},
        {"equal to the note after", moved(5), false},
        {"earlier than the note before", moved(0), true},
        {"later than the note after", moved(6), true},
        {"no start date", moved(std::nullopt, 9), false},
        {"end date later than the note after", moved(2, 6), true},
        {"a note not in the list, with a later note", note("n", 4), true},
        {"a note not in the list, latest of all", note("n", 5), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(document.sectionRequiresRepositioning(c.section), c.expected) << c.name;
}

TEST(DocumentTests, RepositioningMovesOnlyNotesOutOfOrder) {
    Document document = documentWith({note("a", 1), note("b", 3), note("c", 5)});
    // Numbers the notes first, so that a priority still to be written cannot disturb the storage
    // comparison below.
    document.prioritizeSections();
    // Copies share storage until one of them is written to, so sharing afterwards shows that
    // reposition() made no change.
    const Document before = document;

    document.reposition(document.sections().at(1));
    EXPECT_TRUE(document.sharesStorage(before)) << "a note in order changes nothing";

    // The changed copy is matched to its entry by identity, not by equality: the list still holds
    // b on day 3 while the argument says day 7. The old entry is taken out and the argument goes
    // in after c.
    Section b = document.sections().at(1);
    b.setStartDate(monday.addingTimeInterval(7 * day));
    document.reposition(b);
    EXPECT_EQ(titles(document), (QStringList{"a", "c", "b"}));
    EXPECT_EQ(priorities(document), (QList<float>{0, 1, 2}));
    EXPECT_EQ(document.sections().at(2).startDate(), b.startDate()) << "the note given is the one inserted";
}

TEST(DocumentTests, RemovingAndDisplayOrder) {
    Document document = documentWith({note("a", 1), note("b", 2), note("c", 3)});
    const QString b = document.sections().at(1).identifier();
    // This note has an identifier of its own, so removing it must leave the list alone even though
    // its date equals that of a.
    document.remove(note("stranger", 1));
    EXPECT_EQ(titles(document), (QStringList{"a", "b", "c"}));
    document.remove(document.sections().at(1));
    EXPECT_EQ(titles(document), (QStringList{"a", "c"}));

    const QString a = document.sections().at(0).identifier();
    const QString c = document.sections().at(1).identifier();
    // The display order affects only this derived list. Under the default newestFirst, day 3 comes
    // before day 1, while sections() stays in ascending order.
    EXPECT_EQ(document.sortedSectionsIdentifiers(), (QStringList{c, a}));
    document.setDisplaySortOrder(DisplaySortOrder::oldestFirst);
    EXPECT_EQ(document.sortedSectionsIdentifiers(), (QStringList{a, c}));
}

// Changing the identifier alone leaves the old stamp on the notes; handing the same list back
// through setSections is what renews it.
TEST(DocumentTests, StampingFollowsTheListNotTheIdentifier) {
    Document document = documentWith({note("a", 1), note("b", 2)});
    const QString old = document.identifier();
    document.setIdentifier("NEW");
    for (const Section &section : document.sections())
        EXPECT_EQ(section.storeIdentifier(), old);
    document.setSections(document.sections());
    for (const Section &section : document.sections())
        EXPECT_EQ(section.storeIdentifier(), QString("NEW"));
}

// Both add() and prioritizeSections() renew the stamp on the whole list, not just on the note
// added or renumbered. Otherwise a list could hold notes with different store identifiers.
TEST(DocumentTests, AddingAfterANewIdentifierStampsEveryNote) {
    Document document = documentWith({note("a", 1), note("b", 2)});
    document.setIdentifier("NEW");
    document.add(note("c", 3));
    for (const Section &section : document.sections())
        EXPECT_EQ(section.storeIdentifier(), QString("NEW")) << section.title().toStdString();
    document.setIdentifier("NEWER");
    document.prioritizeSections();
    for (const Section &section : document.sections())
        EXPECT_EQ(section.storeIdentifier(), QString("NEWER")) << section.title().toStdString();
}

TEST(DocumentTests, RenumberingWritesOnlyPrioritiesThatDiffer) {
    Section a = note("a", 1);
    // Already the right number for index 0, so this note must keep its storage.
    a.setPriority(0);
    Section b = note("b", 2);
    // NaN compares unequal to every number, so this note counts as different and is written with
    // 1.
    b.setPriority(std::nanf(""));
    Document document = documentWith({a, b});
    const QList<Section> before = document.sections();
    document.prioritizeSections();
    EXPECT_EQ(priorities(document), (QList<float>{0, 1}));
    EXPECT_TRUE(document.sections().at(0).sharesStorage(before.at(0)));
    EXPECT_FALSE(document.sections().at(1).sharesStorage(before.at(1)));
}

TEST(DocumentTests, SettingAlreadyStampedNotesCopiesNoNote) {
    Document document = documentWith({note("a", 1), note("b", 2)});
    const QList<Section> stamped = document.sections();
    // Takes the same identifier, so the notes arrive with the stamp they need and each can be
    // stored without a write that would detach it.
    Document other = Document::withIdentifier(document.identifier());
    other.setSections(stamped);
    for (qsizetype index = 0; index < stamped.size(); ++index)
        EXPECT_TRUE(other.sections().at(index).sharesStorage(stamped.at(index)));
}

TEST(DocumentTests, DerivedCollections) {
    Section first = note("a", 1);
    Tag tag(QString("T"), "star", std::nullopt, std::nullopt, std::nullopt);
    Paragraph paragraph;
    paragraph.setTags({tag});
    first.setParagraphs({paragraph, Paragraph()});
    first.setEditedDate(monday);
    Section second = note("b", 2);
    second.setEditedDate(monday.addingTimeInterval(60));
    second.setParagraphs({Paragraph()});
    Section duplicate = note("dup", 3);
    // Gives two notes the same identifier, to pin which of them a lookup by identifier returns.
    duplicate.setIdentifier(first.identifier());
    const Document document = documentWith({first, second, duplicate, note("undated", std::nullopt)});

    // The latest of the notes' edited dates, 60 seconds after that of the first note.
    EXPECT_EQ(document.editedDate(), monday.addingTimeInterval(60));
    // The first note contributes two paragraphs and the second one; the other two have none. Only
    // one of the three carries a tag.
    EXPECT_EQ(document.paragraphs().size(), 3);
    EXPECT_EQ(document.paragraphs([](const Paragraph &p) { return !p.tags().isEmpty(); }).size(), 1);
    EXPECT_EQ(document.tags().size(), 1);
    // The duplicate is counted here, since sections() filters the list without merging notes that
    // share an identifier.
    EXPECT_EQ(document.sections([](const Section &s) { return s.startDate().has_value(); }).size(), 3);
    EXPECT_EQ(document.sectionsByIdentifier().value(first.identifier()).title(), "a") << "first occurrence wins";
}

TEST(DocumentTests, EqualityOrderAndDescription) {
    Document document = documentWith({note("a", 1)});
    Document copy = document;
    EXPECT_EQ(copy, document);
    copy.setAuthor("Someone else");
    EXPECT_NE(copy, document);
    // The hash leaves the author out, so unequal documents may share one. What matters for hashed
    // containers is that equal documents never hash differently.
    EXPECT_EQ(qHash(copy), qHash(document));
    Document otherNotes = document;
    Section changed = otherNotes.sections().at(0);
    changed.setTitle("changed");
    otherNotes.setSections({changed});
    EXPECT_NE(otherNotes, document);

    Document apples = Document::withIdentifier("B");
    apples.setTitle("apples 10");
    Document applesTwo = Document::withIdentifier("A");
    applesTwo.setTitle("Apples 2");
    EXPECT_TRUE(applesTwo < apples) << "numbers compare by value, case is ignored";
    // Has the title of `apples` in full, so only the identifiers are left to compare, and "A"
    // comes before "B".
    Document same = Document::withIdentifier("A");
    same.setTitle("apples 10");
    EXPECT_TRUE(same < apples) << "equal titles: identifiers decide";
    EXPECT_TRUE(apples > same);
    EXPECT_TRUE(same <= apples);

    Document described = Document::withIdentifier("ID");
    described.setTitle("Plans");
    described.setAuthor("Ada");
    EXPECT_EQ(described.description(), "Document - ID: 'Plans' by 'Ada'. | Sections: []");
    Section section = note("n", std::nullopt);
    described.setSections({section});
    // The expected text comes from the note inside the document, because setSections stamped that
    // copy and not the local `section`.
    EXPECT_EQ(described.description(),
              "Document - ID: 'Plans' by 'Ada'. | Sections: [\"" + described.sections().at(0).description() + "\"]");
}

TEST(DocumentTests, PropertyDictionaryKeysAndReading) {
    Document document = documentWith({note("a", 1)});
    document.setTemplateIdentifier(QString("TEMPLATE"));
    document.setType(DocumentType::meeting);
    const QVariantMap dictionary = document.propertyDictionary();
    EXPECT_EQ(dictionary.value("storeIdentifier"), QVariant(document.identifier()));
    EXPECT_EQ(dictionary.value("type"), QVariant("meeting"));
    EXPECT_EQ(dictionary.value("status"), QVariant("ongoing"));
    EXPECT_EQ(dictionary.value("displaySortOrder"), QVariant("newestFirst"));
    EXPECT_EQ(dictionary.value("sections").toList().size(), 1);
    EXPECT_FALSE(document.propertyDictionaryExcludingChildren().contains("sections"));
    // Pins the number of keys without the notes; a property added to the dictionary means raising
    // it.
    EXPECT_EQ(document.propertyDictionaryExcludingChildren().size(), 9);

    const Document read = Document::withPropertyDictionary(dictionary);
    EXPECT_EQ(read, document);
    EXPECT_EQ(read.sections().at(0).storeIdentifier(), document.identifier());

    // The store identifier is not read: the notes take the identifier read.
    QVariantMap moved = dictionary;
    moved.insert("storeIdentifier", "ELSEWHERE");
    moved.insert("identifier", "MOVED");
    const Document relocated = Document::withPropertyDictionary(moved);
    EXPECT_EQ(relocated.storeIdentifier(), QString("MOVED"));
    EXPECT_EQ(relocated.sections().at(0).storeIdentifier(), QString("MOVED"));
}

// Sends one document through JSON with the values most easily damaged: dates with fractions of a
// second, text outside ASCII, and metadata held as attributes on runs of text.
TEST(DocumentTests, JsonKeepsNotesParagraphsInlineMetadataAndDates) {
    Section section = note("a", 1, 2);
    section.setEditedDate(Date::withTimeIntervalSinceReferenceDate(760000123.456));
    section.setTimeZoneIdentifier(QString("Europe/Zurich"));
    Tag tag(QString("T"), "due", TagValue::withStringValue("relative-day:+2"), std::nullopt, std::nullopt);
    CalendarManagerReminder reminder;
    reminder.setDueDate(Date::withTimeIntervalSinceReferenceDate(760003600.5));
    const InlineMetadata reminderMetadata = InlineMetadata::reminder(reminder, "T");
    const orvex::StringAttribute tagAttribute = inlineMetadata(tag).stringAttributeValue();
    const orvex::StringAttribute reminderAttribute = reminderMetadata.stringAttributeValue();
    // The run lengths 5, 4 and 2 cover "call ", "#due" and the space with the clock, 11 positions
    // in all, which is the whole text. The reminder run therefore starts at offset 9, the offset
    // used to look it up after reading.
    Paragraph paragraph = Paragraph::withText(
        platform::AttributedString::withRuns(
            "call #due ⏰", {{5, {}}, {4, {{tagAttribute.key(), tagAttribute.value()}}},
                            {2, {{reminderAttribute.key(), reminderAttribute.value()}, {"NSFont", "x"}}}}),
        ParagraphStyle::checklist(1, true));
    paragraph.setTags({tag});
    section.setParagraphs({paragraph});
    Document document = documentWith({section});
    document.setTitle("Grüße 🌍");

    const std::optional<QByteArray> json = document.json();
    ASSERT_TRUE(json);
    const Document read = Document::withJSON(*json);
    EXPECT_EQ(read, document);
    EXPECT_EQ(read.sections().at(0).editedDate(), section.editedDate());
    const platform::AttributedString text = read.sections().at(0).paragraphs().at(0).contentText();
    const std::optional<InlineMetadata> readReminder = InlineMetadata::withStringAttributeValue(
        orvex::StringAttribute(reminderAttribute.key(), text.attribute(reminderAttribute.key(), 9)));
    ASSERT_TRUE(readReminder);
    EXPECT_EQ(readReminder->reminderPayload()->info.dueDate(), reminder.dueDate());

    // Starts out with defaults and no notes, so equality requires the call to replace what the
    // document held.
    Document other;
    other.setPropertyValuesFromJSON(*json);
    EXPECT_EQ(other, document);
    EXPECT_THROW((void)Document::withJSON("not json"), platform::Error);
    // Well-formed JSON, but an array and not an object, so it is refused like text that does not
    // parse.
    EXPECT_THROW((void)Document::withJSON("[1, 2]"), platform::Error);
}

TEST(DocumentTests, NoteForAProject) {
    const Document document = Document::withIdentifier("PROJECT");
    const Section section = sectionWithIdentifier(QString("NOTE"), SectionType::regular, document);
    EXPECT_EQ(section.identifier(), "NOTE");
    EXPECT_EQ(section.type(), SectionType::regular);
    EXPECT_EQ(section.storeIdentifier(), QString("PROJECT"));
    // Without a document there is no store identifier to stamp, and without a given identifier a
    // new one of 36 characters is generated.
    const Section loose = sectionWithIdentifier(std::nullopt, SectionType::onTheOndrix, std::nullopt);
    EXPECT_EQ(loose.identifier().size(), 36);
    EXPECT_FALSE(loose.storeIdentifier());
}
