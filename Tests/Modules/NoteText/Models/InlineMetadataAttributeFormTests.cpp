/*
 * Checks the two stored forms of InlineMetadata. The first is a string attribute, a key with a
 * value, which is written by stringAttributeValue and read by withStringAttributeValue; reading
 * tolerates some odd values by falling back to defaults and returns no metadata for the rest. The
 * second is the coded map of AttachmentInfo, whose reader throws a DecodingError where the
 * attribute reader would often fall back. The tests send samples through both forms, then start
 * from small valid maps and change one field at a time to mark where tolerance ends.
 */
#include "Models/InlineMetadata.h"

#include <gtest/gtest.h>
#include <cmath>
#include "Core/DecodingError.h"
#include "Platform/Dates/Date.h"
#include "Platform/Values/Value.h"
#include "Platform/Values/ValueJson.h"
#include "Support/TestSupport.h"

using namespace ondrix;
using orvex::StringAttribute;
using DisplayStyle = Attachment::DisplayStyle;
using DisplaySize = Attachment::DisplaySize;

namespace {

// The fractions .25, .5 and .125 are exact in binary, so dates can be compared for equality after
// a round trip. `completed` only decides whether there is a completion date.
CalendarManagerReminder sampleReminder(bool completed) {
    CalendarManagerReminder reminder;
    reminder.setTitle("Call the printer");
    reminder.setCalendarIdentifier(QString("LIST"));
    reminder.setStartDate(platform::Date::withTimeIntervalSinceReferenceDate(760000000.25));
    reminder.setDueDate(platform::Date::withTimeIntervalSinceReferenceDate(760003600.5));
    if (completed)
        reminder.setCompletionDate(platform::Date::withTimeIntervalSinceReferenceDate(760001000.125));
    reminder.setTimeZoneIdentifier(QString("Europe/Zurich"));
    return reminder;
}

// Fills every optional field. The file size of 9,000,000,000 is above 4,294,967,295 and would be
// damaged by a 32-bit step along the way.
InlineMetadata::AttachmentInfo fullAttachmentInfo() {
    return InlineMetadata::AttachmentInfo("A", "B", "Scan", QString("application/pdf"), DisplayStyle::thumbnail,
                                          DisplaySize::small, false, QString("scan.pdf"), 9'000'000'000ULL);
}

// Samples for the round trip, with optional fields both present and absent. The priority 2.5 is
// exact in binary and 0.1f is not: widened to a double for storage, it has to narrow back to the
// very same float. A new kind of metadata needs an entry here to be covered.
QList<InlineMetadata> everyCase() {
    return {
        InlineMetadata::paragraphIdentifier("P1"),
        InlineMetadata::paragraphPriority(2.5f),
        InlineMetadata::paragraphPriority(0.1f),
        InlineMetadata::selection(InlineMetadata::SelectionStatus::trailingSelection),
        InlineMetadata::listMarker(InlineMetadata::ListMarker::dot),
        InlineMetadata::listMarker(InlineMetadata::ListMarker::dash),
        InlineMetadata::tag("due", QString("relative-day:+2"), "T1"),
        InlineMetadata::tag("star", std::nullopt, "T2"),
        InlineMetadata::reminder(sampleReminder(false), "T3"),
        InlineMetadata::reminder(sampleReminder(true), "T4"),
        InlineMetadata::reminder(CalendarManagerReminder(), "T5"),
        InlineMetadata::person("Ada", "P", QString("CONTACT")),
        InlineMetadata::person("Bob", "Q", std::nullopt),
        InlineMetadata::attachment(fullAttachmentInfo()),
        InlineMetadata::attachment(InlineMetadata::AttachmentInfo("A2", "B2", "Photo", std::nullopt,
                                                                  DisplayStyle::inline_, DisplaySize::tiny, true,
                                                                  std::nullopt, 0)),
        InlineMetadata::horizontalRule("H"),
        InlineMetadata::table({"T", "C1", "R1", "K1", TableTextAlignment::right}),
        InlineMetadata::link("ondrix://note/N"),
        InlineMetadata::searchMatch(InlineMetadata::SearchMatchStyle::selected),
        InlineMetadata::insertionPointPlaceholder(),
        InlineMetadata::removedInView(),
    };
}

// `base` with `key` set to `value`, or removed when `value` is invalid.
QVariantMap with(QVariantMap base, const char *key, const QVariant &value = {}) {
    // `base` is a copy, so the shared constants below keep their values whatever a case changes.
    // Leaving out the third argument is the way to drop a key.
    if (value.isValid())
        base.insert(QString::fromLatin1(key), value);
    else
        base.remove(QString::fromLatin1(key));
    return base;
}

// Holds just the fields an attachment must have. The MIME type, the original file name and the
// display size are left out, so each can be tested as missing or added with a bad value.
const QVariantMap attachmentValue{{"name", "n"},         {"identifier", "i"},        {"blobIdentifier", "b"},
                                  {"displayStyle", 2},   {"canDisplayFullSize", true}, {"fileSize", 5}};
const QVariantMap tableValue{{"identifier", "T"}, {"cellIdentifier", "C"}, {"rowIdentifier", "R"}, {"columnIdentifier", "K"}};
// The smallest maps that still read as a tag and a person, with the optional value and contact
// left out.
const QVariantMap tagValue{{"name", "n"}, {"identifier", "i"}};
const QVariantMap personValue{{"alias", "a"}, {"identifier", "i"}};

// What `attachmentValue` must read as, with only the display size open. The two have to change
// together: style number 2 is thumbnailWithDetails, and the size 5 and the letters match the map's
// entries.
InlineMetadata attachmentWithSize(DisplaySize size) {
    return InlineMetadata::attachment(InlineMetadata::AttachmentInfo("i", "b", "n", std::nullopt,
                                                                     DisplayStyle::thumbnailWithDetails, size, true,
                                                                     std::nullopt, 5));
}

// Reads a key and value as if they had been found in text. Tests that declare a local variable
// named `read` hide this function within their scope.
std::optional<InlineMetadata> read(const char *key, const QVariant &value) {
    return InlineMetadata::withStringAttributeValue(StringAttribute(QString::fromLatin1(key), value));
}

} // namespace

TEST(InlineMetadataAttributeFormTests, EveryCaseReadsBackEqualAlsoAfterJson) {
    for (const InlineMetadata &metadata : everyCase()) {
        const StringAttribute attribute = metadata.stringAttributeValue();
        const std::optional<InlineMetadata> read = InlineMetadata::withStringAttributeValue(attribute);
        // Stops the test here, since the lines below dereference the optional and may not do so
        // when it is empty.
        ASSERT_TRUE(read) << attribute.key().toStdString();
        EXPECT_EQ(*read, metadata) << attribute.key().toStdString();
        EXPECT_EQ(read->metadataCase(), metadata.metadataCase());

        // Stored note text keeps attribute values in their JSON form, which
        // turns floats into doubles and may turn integral reals into integers.
        const std::optional<QVariant> stored = platform::valueFromJsonValue(platform::jsonValue(attribute.value()));
        ASSERT_TRUE(stored);
        const std::optional<InlineMetadata> fromStorage =
            InlineMetadata::withStringAttributeValue(StringAttribute(attribute.key(), *stored));
        ASSERT_TRUE(fromStorage) << attribute.key().toStdString();
        EXPECT_EQ(*fromStorage, metadata) << attribute.key().toStdString();
    }
}

TEST(InlineMetadataAttributeFormTests, RemindersComeBackWithTheirDatesAndWithoutCalendarProperties) {
    CalendarManagerReminder reminder = sampleReminder(true);
    // Given on purpose to something that does not get written: calendar properties are left out of
    // the attribute, so the reminder that comes back has none.
    reminder.setCalendarProperties(QVariantMap{{"title", "Work"}, {"color", "#FF0000"}});
    const StringAttribute attribute = InlineMetadata::reminder(reminder, "TAG").stringAttributeValue();
    const QVariantMap value = attribute.value().toMap();
    EXPECT_EQ(value.value("tagIdentifier"), QVariant("TAG"));
    EXPECT_FALSE(value.value("reminder").toMap().contains("calendarProperties"));

    const std::optional<InlineMetadata> read = InlineMetadata::withStringAttributeValue(attribute);
    ASSERT_TRUE(read);
    const CalendarManagerReminder back = read->reminderPayload()->info;
    // The payload's identifier is that of the tag, stored beside the reminder under
    // "tagIdentifier"; the reminder's own identifier travels inside the nested map.
    EXPECT_EQ(read->reminderPayload()->identifier, "TAG");
    EXPECT_EQ(back.identifier(), reminder.identifier());
    EXPECT_EQ(back.startDate(), reminder.startDate());
    EXPECT_EQ(back.dueDate(), reminder.dueDate());
    EXPECT_EQ(back.completionDate(), reminder.completionDate());
    EXPECT_EQ(back.timeZoneIdentifier(), reminder.timeZoneIdentifier());
    EXPECT_FALSE(back.calendarProperties());

    // Clears the one field that is lost by design, so that a single comparison covers all the
    // others, including any not checked by name above.
    CalendarManagerReminder withoutCalendar = reminder;
    withoutCalendar.setCalendarProperties(std::nullopt);
    EXPECT_EQ(back, withoutCalendar);
}

// QVariant compares numbers by value across numeric types, so equality alone would not notice a
// float turning into a double. Where the kind matters, the test asks for the type as well.
TEST(InlineMetadataAttributeFormTests, WrittenValuesKeepTheirKinds) {
    const StringAttribute tag = InlineMetadata::tag("n", std::nullopt, "I").stringAttributeValue();
    EXPECT_EQ(tag.key(), "tag");
    // An absent tag value leaves its key out altogether instead of writing a null.
    EXPECT_EQ(tag.value().toMap(), (QVariantMap{{"name", "n"}, {"identifier", "I"}}));

    const StringAttribute person = InlineMetadata::person("a", "I", std::nullopt).stringAttributeValue();
    // A QVariantMap returns its keys sorted, so this list does not depend on the order of writing.
    EXPECT_EQ(person.value().toMap().keys(), (QStringList{"alias", "identifier"}));

    const QVariantMap attachment = InlineMetadata::attachment(fullAttachmentInfo()).stringAttributeValue().value().toMap();
    EXPECT_EQ(attachment.value("displayStyle").typeId(), QMetaType::LongLong);
    EXPECT_EQ(attachment.value("displaySize").typeId(), QMetaType::Float);
    // The display size is written as a fraction and not as a case number: small is 0.5.
    EXPECT_EQ(attachment.value("displaySize").toFloat(), 0.5f);
    EXPECT_EQ(attachment.value("canDisplayFullSize").typeId(), QMetaType::Bool);
    EXPECT_EQ(attachment.value("fileSize").typeId(), QMetaType::ULongLong);
    // Six required fields plus the MIME type, the display size and the original file name, all of
    // which are set in this sample.
    EXPECT_EQ(attachment.size(), 9);

    // The integer 3 becomes a float on the way in and has to be stored as one, even though it is a
    // whole number.
    const QVariant priority = InlineMetadata::paragraphPriority(3).stringAttributeValue().value();
    EXPECT_EQ(priority.typeId(), QMetaType::Float);
    // Metadata without a payload still needs a value for its attribute, and that value is `true`.
    EXPECT_EQ(InlineMetadata::removedInView().stringAttributeValue(), StringAttribute("removedInView", true));
    EXPECT_EQ(InlineMetadata::insertionPointPlaceholder().stringAttributeValue(),
              StringAttribute("insertionPointPlaceholder", true));
    // The alignment is stored by number, 1 for center. The table of lenient values below shows 2
    // reading as right.
    EXPECT_EQ(InlineMetadata::table({"T", "C", "R", "K", TableTextAlignment::center}).stringAttributeValue().value(),
              QVariant(QVariantMap{{"identifier", "T"}, {"cellIdentifier", "C"}, {"rowIdentifier", "R"},
                                   {"columnIdentifier", "K"}, {"cellAlignment", 1}}));
}

// Tolerance follows a pattern. An integer without a matching case gives a default, as selection 7
// gives ignored and table alignment 5 gives left. An optional field of the wrong type reads as
// absent, so a numeric MIME type is dropped and the attachment survives. Numbers may change kind
// when the value is exact: 2.0 is read as 2, a file size of 5.0 as 5, and 1 as true for the full
// size flag.
TEST(InlineMetadataAttributeFormTests, LenientFieldsFallBackToTheirDefaults) {
    // Display sizes must match a known fraction exactly. 0.75 gives medium even as a double, but
    // 0.6 and 0.3 are not rounded to a neighbour; they give large, the same as a missing size or
    // one stored as text.
    const struct {
        const char *name;
        // Filled in while the table is built, so all the reading is done before the loop starts to
        // judge the results.
        std::optional<InlineMetadata> read;
        InlineMetadata expected;
    } cases[] = {
        {"selection 7", read("selection", 7), InlineMetadata::selection(InlineMetadata::SelectionStatus::ignored)},
        {"selection 2.0", read("selection", 2.0), InlineMetadata::selection(InlineMetadata::SelectionStatus::selected)},
        {"list marker 2", read("listMarker", 2), InlineMetadata::listMarker(InlineMetadata::ListMarker::dash)},
        {"search match 0", read("searchMatch", 0), InlineMetadata::searchMatch(InlineMetadata::SearchMatchStyle::standard)},
        {"search match 5", read("searchMatch", 5), InlineMetadata::searchMatch(InlineMetadata::SearchMatchStyle::standard)},
        {"placeholder with a list", read("insertionPointPlaceholder", QVariantList{1, 2}),
         InlineMetadata::insertionPointPlaceholder()},
        {"removed with null", read("removedInView", platform::nullValue()), InlineMetadata::removedInView()},
        {"display size 0.6", read("attachment", with(attachmentValue, "displaySize", 0.6)),
         attachmentWithSize(DisplaySize::large)},
        {"display size 0.3 as a float", read("attachment", with(attachmentValue, "displaySize", 0.3f)),
         attachmentWithSize(DisplaySize::large)},
        {"display size a text", read("attachment", with(attachmentValue, "displaySize", "0.25")),
         attachmentWithSize(DisplaySize::large)},
        {"display size missing", read("attachment", attachmentValue), attachmentWithSize(DisplaySize::large)},
        {"display size 0.75 as a double", read("attachment", with(attachmentValue, "displaySize", 0.75)),
         attachmentWithSize(DisplaySize::medium)},
        {"mime type a number", read("attachment", with(attachmentValue, "mimeType", 3)),
         attachmentWithSize(DisplaySize::large)},
        {"file size 5.0 from JSON", read("attachment", with(attachmentValue, "fileSize", 5.0)),
         attachmentWithSize(DisplaySize::large)},
        {"full size as the number 1", read("attachment", with(attachmentValue, "canDisplayFullSize", 1)),
         attachmentWithSize(DisplaySize::large)},
        {"table without alignment", read("table", tableValue),
         InlineMetadata::table({"T", "C", "R", "K", TableTextAlignment::left})},
        {"table alignment 5", read("table", with(tableValue, "cellAlignment", 5)),
         InlineMetadata::table({"T", "C", "R", "K", TableTextAlignment::left})},
        {"table alignment a text", read("table", with(tableValue, "cellAlignment", "2")),
         InlineMetadata::table({"T", "C", "R", "K", TableTextAlignment::left})},
        {"table alignment 2", read("table", with(tableValue, "cellAlignment", 2)),
         InlineMetadata::table({"T", "C", "R", "K", TableTextAlignment::right})},
        {"tag value a number", read("tag", with(tagValue, "valueString", 2)), InlineMetadata::tag("n", std::nullopt, "i")},
        {"person contact a number", read("person", with(personValue, "contactIdentifier", 7)),
         InlineMetadata::person("a", "i", std::nullopt)},
        {"tag as a hash", read("tag", QVariantHash{{"name", "n"}, {"identifier", "i"}}),
         InlineMetadata::tag("n", std::nullopt, "i")},
    };
    for (const auto &c : cases) {
        // An entry without a value would be dereferenced on the next line, so the test ends here
        // and names the case.
        ASSERT_TRUE(c.read) << c.name;
        EXPECT_EQ(*c.read, c.expected) << c.name;
    }
}

// The other side of the tolerance above. A required field that is missing, null or of the wrong
// type makes the whole attribute unreadable, and so does a key that is unknown or differs in case,
// such as "Tag". The reader answers with an empty optional; it does not throw.
TEST(InlineMetadataAttributeFormTests, MalformedAttributesGiveNoMetadata) {
    // Starts from a map the writer produced, so that a refused reminder fails because of the one
    // changed entry and not because the rest was incomplete.
    const QVariantMap reminderValue =
        InlineMetadata::reminder(CalendarManagerReminder(), "T").stringAttributeValue().value().toMap();
    // Compare these with the lenient cases: file size 5.0 is read but 1.5 and -1 are refused, full
    // size 1 is read but 2 is not, and selection 7 falls back while 1.5, "2" and true give
    // nothing. Display style has no fallback, so 4 and -1 lose the attachment.
    const struct {
        const char *name;
        const char *key;
        // The huge display style is 4294967297, because the shift binds tighter than the `|`. Cut
        // to 32 bits it would become 1, so the range has to be checked on the full 64-bit number.
        QVariant value;
    } cases[] = {
        {"unknown attribute", "bold", true},
        {"unknown attribute with a tag value", "Tag", tagValue},
        {"platform attribute", "NSLink", "ondrix://note/1"},
        {"paragraph identifier a number", "paragraphIdentifier", 5},
        {"paragraph identifier missing", "paragraphIdentifier", QVariant()},
        {"priority a text", "paragraphPriority", "1"},
        {"priority a Boolean", "paragraphPriority", true},
        {"selection a text", "selection", "2"},
        {"selection a Boolean", "selection", true},
        {"selection 1.5", "selection", 1.5},
        {"list marker a list", "listMarker", QVariantList{1}},
        {"search match null", "searchMatch", platform::nullValue()},
        {"link a number", "link", 1},
        {"link a URL-less map", "link", QVariantMap{}},
        {"tag not a dictionary", "tag", "n"},
        {"tag without identifier", "tag", with(tagValue, "identifier")},
        {"tag without name", "tag", with(tagValue, "name")},
        {"tag name a number", "tag", with(tagValue, "name", 1)},
        {"tag identifier null", "tag", with(tagValue, "identifier", platform::nullValue())},
        {"person without alias", "person", with(personValue, "alias")},
        {"person identifier a list", "person", with(personValue, "identifier", QVariantList{"i"})},
        {"attachment display style 4", "attachment", with(attachmentValue, "displayStyle", 4)},
        {"attachment display style -1", "attachment", with(attachmentValue, "displayStyle", -1)},
        {"attachment display style huge", "attachment",
         with(attachmentValue, "displayStyle", QVariant::fromValue(qint64(1) << 32 | 1))},
        {"attachment display style a text", "attachment", with(attachmentValue, "displayStyle", "1")},
        {"attachment without display style", "attachment", with(attachmentValue, "displayStyle")},
        {"attachment without file size", "attachment", with(attachmentValue, "fileSize")},
        {"attachment negative file size", "attachment", with(attachmentValue, "fileSize", -1)},
        {"attachment file size 1.5", "attachment", with(attachmentValue, "fileSize", 1.5)},
        {"attachment full size a text", "attachment", with(attachmentValue, "canDisplayFullSize", "yes")},
        {"attachment full size 2", "attachment", with(attachmentValue, "canDisplayFullSize", 2)},
        {"attachment without blob", "attachment", with(attachmentValue, "blobIdentifier")},
        {"attachment without name", "attachment", with(attachmentValue, "name")},
        {"attachment a list", "attachment", QVariantList{attachmentValue}},
        {"table without row", "table", with(tableValue, "rowIdentifier")},
        {"table column a number", "table", with(tableValue, "columnIdentifier", 3)},
        {"horizontal rule without identifier", "horizontalRule", QVariantMap{}},
        {"horizontal rule a text", "horizontalRule", "H"},
        {"reminder without tag identifier", "reminder", with(reminderValue, "tagIdentifier")},
        {"reminder without reminder", "reminder", with(reminderValue, "reminder")},
        {"reminder a text", "reminder", with(reminderValue, "reminder", "{}")},
        {"reminder with a bad tagged date", "reminder",
         with(reminderValue, "reminder", QVariantMap{{"dueDate", QVariantMap{{"$type", "date"}, {"value", "yesterday"}}}})},
        {"reminder with an unknown tag", "reminder",
         with(reminderValue, "reminder", QVariantMap{{"title", QVariantMap{{"$type", "sound"}}}})},
        {"reminder not a dictionary", "reminder", 3},
    };
    // A non-fatal check, so one case that is read by mistake does not hide the results of those
    // after it.
    for (const auto &c : cases)
        EXPECT_FALSE(read(c.key, c.value)) << c.name;
}

// Two values are equal when their attributes are, key and value together. Fields missing from the
// written form therefore cannot make a difference.
TEST(InlineMetadataAttributeFormTests, EqualityIsThatOfTheAttributeForms) {
    EXPECT_EQ(InlineMetadata::removedInView(), InlineMetadata::removedInView());
    EXPECT_NE(InlineMetadata::removedInView(), InlineMetadata::insertionPointPlaceholder());
    EXPECT_NE(InlineMetadata::tag("n", std::nullopt, "i"), InlineMetadata::tag("n", QString(""), "i"));
    // Both carry the same "H", but their attribute keys differ, and that is enough to keep them
    // apart.
    EXPECT_NE(InlineMetadata::horizontalRule("H"), InlineMetadata::paragraphIdentifier("H"));
    // Ordinary float comparison calls NaN unequal to itself. Here two NaN priorities must be
    // equal, so comparing the floats with == would break this.
    EXPECT_EQ(InlineMetadata::paragraphPriority(std::nanf("")), InlineMetadata::paragraphPriority(std::nanf("")));
    EXPECT_NE(InlineMetadata::table({"T", "C", "R", "K", TableTextAlignment::left}),
              InlineMetadata::table({"T", "C", "R", "K", TableTextAlignment::center}));
}

// The coded form is stricter than the attribute form and reports why it failed. Display size 0.6,
// a numeric MIME type and the number 1 for the full size flag are all accepted by the attribute
// reader in some way, yet each of them throws here.
TEST(InlineMetadataAttributeFormTests, AttachmentInfoCodedFormRoundTripsAndRefusesWhatItCannotRead) {
    const InlineMetadata::AttachmentInfo info = fullAttachmentInfo();
    const QVariantMap container = info.encoded();
    EXPECT_EQ(container.value("displaySize").typeId(), QMetaType::Float);
    EXPECT_EQ(InlineMetadata::AttachmentInfo::decoded(container), info);

    // Without optional values the keys are left out, and decoding must turn the missing keys back
    // into absent values.
    const InlineMetadata::AttachmentInfo bare("A", "B", "N", std::nullopt, DisplayStyle::inline_, DisplaySize::tiny,
                                              true, std::nullopt, 0);
    EXPECT_FALSE(bare.encoded().contains("mimeType"));
    EXPECT_FALSE(bare.encoded().contains("originalFilename"));
    EXPECT_EQ(InlineMetadata::AttachmentInfo::decoded(bare.encoded()), bare);

    // The three errors divide the failures. A key that is missing or holds null is keyNotFound, a
    // value of the wrong kind is typeMismatch, and a value of the right kind with no matching
    // case, such as display style 4, is dataCorrupted. A negative file size counts as
    // typeMismatch, since the field is unsigned.
    const struct {
        const char *name;
        QVariantMap container;
        DecodingError::Case expected;
    } cases[] = {
        {"no identifier", with(container, "identifier"), DecodingError::Case::keyNotFound},
        {"no file size", with(container, "fileSize"), DecodingError::Case::keyNotFound},
        {"null name", with(container, "name", platform::nullValue()), DecodingError::Case::keyNotFound},
        {"blob a number", with(container, "blobIdentifier", 1), DecodingError::Case::typeMismatch},
        {"mime type a number", with(container, "mimeType", 1), DecodingError::Case::typeMismatch},
        {"display style 4", with(container, "displayStyle", 4), DecodingError::Case::dataCorrupted},
        {"display size 0.6", with(container, "displaySize", 0.6f), DecodingError::Case::dataCorrupted},
        {"display size a text", with(container, "displaySize", "large"), DecodingError::Case::typeMismatch},
        {"full size a number", with(container, "canDisplayFullSize", 1), DecodingError::Case::typeMismatch},
        {"negative file size", with(container, "fileSize", -4), DecodingError::Case::typeMismatch},
    };
    for (const auto &c : cases) {
        // The try block sits inside the loop so that each case gets its own verdict. Only
        // DecodingError is caught; an exception of another type leaves the loop and fails the
        // test.
        try {
            (void)InlineMetadata::AttachmentInfo::decoded(c.container);
            // Reached only when decoding did not throw. It records a failure without ending the
            // test, so the remaining cases still run.
            ADD_FAILURE() << c.name << ": decoded";
        } catch (const DecodingError &error) {
            EXPECT_EQ(error.errorCase(), c.expected) << c.name;
        }
    }
}
