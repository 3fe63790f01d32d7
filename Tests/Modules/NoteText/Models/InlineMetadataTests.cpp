/*
 * Checks the value type for text annotations: its string keys, the ordered key groups, identity,
 * the typing and token flags, payload details, and its construction from stored records. Most
 * tests build values through the static factories and walk a table of cases, printing the row name
 * on failure. Two small helpers supply attachment and table payloads in which only the interesting
 * fields vary. The last test takes the other route, from tag, person and attachment records
 * through the free conversion function, and compares the result with factory-built values or
 * payload fields. No state is shared between tests, so they can run in any order.
 */
#include "Models/InlineMetadata.h"
#include "Models/InlineMetadataRepresentable.h"
#include "Models/Person.h"
#include "Models/Tag.h"

#include <gtest/gtest.h>
#include "OrvexFoundation/Core/AttributeCorrespondence.h"
#include "Support/TestSupport.h"

using namespace ondrix;
using Key = InlineMetadata::AttributeKey;
using DisplayStyle = Attachment::DisplayStyle;
using DisplaySize = Attachment::DisplaySize;

namespace {

// Fixes the blob identifier, name, display size, full-size flag and file size of 10, so two
// payloads built here can differ only by identifier, style and original filename. A failing case
// therefore points to one of those three.
InlineMetadata::AttachmentInfo attachmentInfo(const QString &identifier, DisplayStyle style,
                                              std::optional<QString> originalFilename = std::nullopt) {
    return InlineMetadata::AttachmentInfo(identifier, "BLOB", "Report", std::nullopt, style, DisplaySize::large, true,
                                          std::move(originalFilename), 10);
}

// Each cell gets the same "R", "C" and centre alignment, so a comparison between two of them turns
// on the table and cell identifiers alone.
InlineMetadata::TableInfo cell(const QString &table, const QString &cellIdentifier) {
    return {table, cellIdentifier, "R", "C", TableTextAlignment::center};
}

} // namespace

TEST(InlineMetadataTests, AttributeKeysAreTheFourteenCaseNames) {
    const char *names[] = {"paragraphIdentifier", "paragraphPriority", "selection", "insertionPointPlaceholder",
                           "removedInView", "listMarker", "tag", "person", "attachment", "table", "horizontalRule",
                           "reminder", "link", "searchMatch"};
    // A set drops repeats, so its final size of 14 proves that no two names lead to the same key
    // string. The round trip inside the loop alone would not make that count explicit.
    QSet<QString> seen;
    for (const char *name : names) {
        const std::optional<Key> key = orvex::fromAttributedStringKey<Key>(QString::fromLatin1(name));
        ASSERT_TRUE(key) << name;
        EXPECT_EQ(orvex::attributedStringKey(*key), QString::fromLatin1(name));
        seen.insert(orvex::attributedStringKey(*key));
    }
    EXPECT_EQ(seen.size(), 14);
    // Lookup needs the exact text: another letter case ("Tag"), a plural, an empty string and keys
    // that belong to other attributes must all give no key.
    for (const char *other : {"Tag", "tags", "", "NSLink", "heading"})
        EXPECT_FALSE(orvex::fromAttributedStringKey<Key>(QString::fromLatin1(other))) << other;
}

TEST(InlineMetadataTests, KeySetsHoldTheirMembersInOrder) {
    // List equality depends on order as well as membership. The order here differs from the name
    // list in the test above: reminder comes directly after tag, and table comes last. Adding or
    // moving a key means updating these lists deliberately.
    EXPECT_EQ(InlineMetadata::allKeys(),
              (QList<Key>{Key::paragraphIdentifier, Key::paragraphPriority, Key::selection,
                          Key::insertionPointPlaceholder, Key::removedInView, Key::listMarker, Key::tag, Key::reminder,
                          Key::person, Key::attachment, Key::horizontalRule, Key::link, Key::searchMatch, Key::table}));
    EXPECT_EQ(InlineMetadata::temporaryKeys(),
              (QList<Key>{Key::selection, Key::searchMatch, Key::insertionPointPlaceholder}));
    EXPECT_EQ(InlineMetadata::decorativeKeys(), (QList<Key>{Key::listMarker, Key::insertionPointPlaceholder}));
    EXPECT_EQ(InlineMetadata::tokenKeys(), (QList<Key>{Key::tag, Key::person, Key::attachment}));
    EXPECT_EQ(InlineMetadata::paragraphLevelKeys(), (QList<Key>{Key::paragraphIdentifier, Key::paragraphPriority, Key::table}));
    EXPECT_EQ(InlineMetadata::widgetKeys(), (QList<Key>{Key::table, Key::horizontalRule}));
    EXPECT_EQ(InlineMetadata::tableCellCompatibleKeys(),
              (QList<Key>{Key::paragraphPriority, Key::paragraphIdentifier, Key::selection, Key::removedInView, Key::link}));
    // With 14 keys in total and 12 in this list, the two checks below name the ones left out, the
    // paragraph identifier and the selection.
    EXPECT_EQ(InlineMetadata::uninheritableKeys().size(), 12);
    EXPECT_FALSE(InlineMetadata::uninheritableKeys().contains(Key::paragraphIdentifier));
    EXPECT_FALSE(InlineMetadata::uninheritableKeys().contains(Key::selection));
}

TEST(InlineMetadataTests, SameIdentityByCaseAndIdentifier) {
    const CalendarManagerReminder reminder;
    // Identity is narrower than equality in some rows and wider in others. Table cells match by
    // table, so cells "1" and "2" of "T" agree; tags, people and attachments match by identifier
    // although name, value or style differ. Horizontal rules, links and selections do not match
    // even when their contents are equal, and a tag and a reminder sharing "X" stay apart because
    // their cases differ.
    const struct {
        const char *name;
        InlineMetadata a;
        InlineMetadata b;
        bool expected;
    } cases[] = {
        {"cells of one table", InlineMetadata::table(cell("T", "1")), InlineMetadata::table(cell("T", "2")), true},
        {"cells of two tables", InlineMetadata::table(cell("T", "1")), InlineMetadata::table(cell("U", "1")), false},
        {"equal horizontal rules", InlineMetadata::horizontalRule("H"), InlineMetadata::horizontalRule("H"), false},
        {"equal links", InlineMetadata::link("ondrix://note/1"), InlineMetadata::link("ondrix://note/1"), false},
        {"tag and reminder with one identifier", InlineMetadata::tag("a", std::nullopt, "X"),
         InlineMetadata::reminder(reminder, "X"), false},
        {"tags renamed", InlineMetadata::tag("a", "1", "X"), InlineMetadata::tag("b", std::nullopt, "X"), true},
        {"reminders of one tag", InlineMetadata::reminder(reminder, "X"),
         InlineMetadata::reminder(CalendarManagerReminder(), "X"), true},
        {"people", InlineMetadata::person("Al", "P", std::nullopt), InlineMetadata::person("Bo", "P", "c"), true},
        {"attachments", InlineMetadata::attachment(attachmentInfo("A", DisplayStyle::inline_)),
         InlineMetadata::attachment(attachmentInfo("A", DisplayStyle::fullWidth)), true},
        {"paragraphs", InlineMetadata::paragraphIdentifier("P"), InlineMetadata::paragraphIdentifier("P"), true},
        {"other paragraph", InlineMetadata::paragraphIdentifier("P"), InlineMetadata::paragraphIdentifier("Q"), false},
        {"selections", InlineMetadata::selection(InlineMetadata::SelectionStatus::selected),
         InlineMetadata::selection(InlineMetadata::SelectionStatus::selected), false},
    };
    for (const auto &c : cases) {
        // Asked in both directions, because an identity test that depended on which side it was
        // called on would make replacement depend on argument order.
        EXPECT_EQ(c.a.hasSameIdentity(c.b), c.expected) << c.name;
        EXPECT_EQ(c.b.hasSameIdentity(c.a), c.expected) << c.name;
    }
}

TEST(InlineMetadataTests, TypableAndTokenizedByCase) {
    // In these rows whatever is tokenized is also typable, but not the reverse: a link can be
    // typed into without being a token. For attachments the case is not enough to decide; the
    // inline style gives true for both flags, while the thumbnail and full-width styles give false
    // for both.
    const struct {
        const char *name;
        InlineMetadata metadata;
        bool typable;
        bool tokenized;
    } cases[] = {
        {"paragraph", InlineMetadata::paragraphIdentifier("P"), true, false},
        {"priority", InlineMetadata::paragraphPriority(1), true, false},
        {"selection", InlineMetadata::selection(InlineMetadata::SelectionStatus::ignored), true, false},
        {"list marker", InlineMetadata::listMarker(InlineMetadata::ListMarker::dot), false, false},
        {"tag", InlineMetadata::tag("t", std::nullopt, "T"), true, true},
        {"reminder", InlineMetadata::reminder(CalendarManagerReminder(), "T"), false, false},
        {"person", InlineMetadata::person("p", "P", std::nullopt), true, true},
        {"inline attachment", InlineMetadata::attachment(attachmentInfo("A", DisplayStyle::inline_)), true, true},
        {"thumbnail", InlineMetadata::attachment(attachmentInfo("A", DisplayStyle::thumbnail)), false, false},
        {"thumbnail with details", InlineMetadata::attachment(attachmentInfo("A", DisplayStyle::thumbnailWithDetails)),
         false, false},
        {"full width", InlineMetadata::attachment(attachmentInfo("A", DisplayStyle::fullWidth)), false, false},
        {"horizontal rule", InlineMetadata::horizontalRule("H"), false, false},
        {"table", InlineMetadata::table(cell("T", "1")), false, false},
        {"link", InlineMetadata::link("x"), true, false},
        {"search match", InlineMetadata::searchMatch(InlineMetadata::SearchMatchStyle::selected), true, false},
        {"insertion point", InlineMetadata::insertionPointPlaceholder(), false, false},
        {"removed in view", InlineMetadata::removedInView(), false, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.metadata.isTypable(), c.typable) << c.name;
        EXPECT_EQ(c.metadata.isTokenized(), c.tokenized) << c.name;
    }
}

TEST(InlineMetadataTests, AttributeKeyOfEveryCaseIsItsOwn) {
    EXPECT_EQ(InlineMetadata::insertionPointPlaceholder().attributeKey(), Key::insertionPointPlaceholder);
    EXPECT_EQ(InlineMetadata::removedInView().attributeKey(), Key::removedInView);
    EXPECT_EQ(InlineMetadata::reminder(CalendarManagerReminder(), "T").attributeKey(), Key::reminder);
    EXPECT_EQ(InlineMetadata::table(cell("T", "1")).attributeKey(), Key::table);
}

TEST(InlineMetadataTests, FileExtensionOfTheOriginalFilename) {
    // The extension is what follows the last dot of the last path component, with its letter case
    // kept. "archive.tar.gz" gives "gz", and "folder.d/notes" gives nothing because its dot lies
    // before the slash. A leading dot counts, so ".profile" gives "profile", while a trailing dot
    // or an absent filename gives an empty string.
    const struct {
        std::optional<QString> originalFilename;
        QString expected;
    } cases[] = {
        {QString("Report.final.PDF"), "PDF"},
        {std::nullopt, ""},
        {QString("README"), ""},
        {QString("archive.tar.gz"), "gz"},
        {QString("folder.d/notes"), ""},
        {QString(".profile"), "profile"},
        {QString("trailing."), ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(attachmentInfo("A", DisplayStyle::thumbnail, c.originalFilename).fileExtension(), c.expected)
            << c.originalFilename.value_or("<none>").toStdString();
}

TEST(InlineMetadataTests, StandardTagsAreKnownByName) {
    EXPECT_EQ(InlineMetadata::allStandardTagNames(), QSet<QString>{"star"});
    EXPECT_EQ(orvex::fromRawValue<InlineMetadata::StandardTag>(QStringLiteral("star")), InlineMetadata::StandardTag::star);
    // Raw values match exactly, so a capital letter is enough to find no tag.
    EXPECT_EQ(orvex::fromRawValue<InlineMetadata::StandardTag>(QStringLiteral("Star")), std::nullopt);
    EXPECT_EQ(orvex::fromRawValue<InlineMetadata::SelectionStatus>(3), InlineMetadata::SelectionStatus::trailingSelection);
    // The integer checks probe the upper edge of the enumerations: 3 is still a selection status
    // and 4 is not, and 2 is already past the list markers. Adding a case to either moves these
    // limits.
    EXPECT_EQ(orvex::fromRawValue<InlineMetadata::SelectionStatus>(4), std::nullopt);
    EXPECT_EQ(orvex::fromRawValue<InlineMetadata::ListMarker>(2), std::nullopt);
    EXPECT_EQ(orvex::fromRawValue<InlineMetadata::SearchMatchStyle>(1), InlineMetadata::SearchMatchStyle::selected);
}

TEST(InlineMetadataTests, InlineRecordsShowAsTheirMetadata) {
    const Tag plain(QString("T1"), "star", std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(inlineMetadata(plain), InlineMetadata::tag("star", std::nullopt, "T1"));
    const Tag numbered(QString("T2"), "count", TagValue::number(2), std::nullopt, std::nullopt);
    // A numeric tag value is turned into text with a decimal part, so the number 2 becomes "2.0"
    // and not "2".
    EXPECT_EQ(inlineMetadata(numbered).tagPayload()->valueString, QString("2.0"));

    const Person person(QString("P"), "Ada", QString("C"), std::nullopt, std::nullopt);
    // The argument orders differ: the record takes its identifier first, the factory takes the
    // name first. Swapping "Ada" and "P" would still compile, since both are strings.
    EXPECT_EQ(inlineMetadata(person), InlineMetadata::person("Ada", "P", QString("C")));

    Attachment attachment(QString("A"), QString("B"), std::nullopt, std::nullopt);
    // The record's flag is set to false, yet the payload is expected to report true below, so the
    // conversion does not simply hand this flag on.
    attachment.setCanBeFullSize(false);
    attachment.setDisplayStyle(DisplayStyle::inline_);
    attachment.setOriginalFilename(QString("scan.PDF"));
    attachment.setFileSize(42);
    const std::optional<InlineMetadata::AttachmentInfo> info = inlineMetadata(attachment).attachmentPayload();
    // The fatal form ends the test here if there is no payload, since the lines below dereference
    // the optional.
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->canDisplayFullSize());
    EXPECT_EQ(info->identifier(), "A");
    EXPECT_EQ(info->blobIdentifier(), "B");
    EXPECT_EQ(info->displayStyle(), DisplayStyle::inline_);
    EXPECT_EQ(info->fileExtension(), "PDF");
    EXPECT_EQ(info->fileSize(), 42u);
    // Compared with the record's own answer rather than a literal, because this test sets no name
    // explicitly.
    EXPECT_EQ(info->name(), attachment.name());
}
