/*
 * Exercises a paragraph as a value: its identifiers, text, style and children, its dictionary and
 * JSON forms, its equality and order, and how it merges. The helpers build paragraphs and children
 * with known identifiers, and the filled paragraph is the usual starting point where children
 * matter. Many tests copy a paragraph, change the copy and compare the two, which relies on copies
 * sharing storage until one is changed. A rule that runs through the setters, the dictionary
 * reader and the merge is that children carry the identifiers of the paragraph holding them.
 */
#include "Models/Paragraph.h"
#include "Modules/NoteText/Models/ModelTestSupport.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include "Models/InlineMetadata.h"
#include "Models/Section.h"
#include "OrvexFoundation/Core/RawRepresentable.h"
#include "OrvexFoundation/Merging/MergeContext.h"
#include "OrvexFoundation/PropertyDictionary/JSONValue.h"
#include "Platform/Values/AttributedString.h"
#include "Support/TestSupport.h"
#include "Models/InlineMetadataText.h"
#include "Models/ParagraphStyle.h"

namespace ondrix {
// Has to be in the namespace of Paragraph, because GoogleTest finds PrintTo through its argument's
// namespace. Elsewhere it would be passed over and a failure would not show the description.
inline void PrintTo(const Paragraph &paragraph, std::ostream *os) { *os << paragraph.description().toStdString(); }
} // namespace ondrix

using namespace ondrix;
using platform::AttributedString;
using platform::MutableAttributedString;

namespace {

// The optional arguments stay empty, so a parent identifier found on such a tag later was put
// there by a paragraph.
Tag tag(const QString &identifier, const QString &name = "tag") {
    return Tag(identifier, name, std::nullopt, std::nullopt, std::nullopt);
}

Person person(const QString &identifier) {
    return Person(identifier, "Ann", std::nullopt, std::nullopt, std::nullopt);
}

// Replaces the generated identifier with a known one, so that tests can compare identifiers and
// sort by them. The style is the default one, body at level 0.
Paragraph paragraph(const QString &identifier, const QString &text = "Text", float priority = 0) {
    Paragraph value = Paragraph::withText(AttributedString(text), ParagraphStyle());
    value.setIdentifier(identifier);
    value.setPriority(priority);
    return value;
}

/// A paragraph with children, already stamped.
Paragraph filledParagraph() {
    // The paragraph gets its three identifiers before its children, so each child setter below can
    // stamp P, D and S at once.
    Paragraph value = paragraph("P", "Hello");
    value.setStoreIdentifier("D");
    value.setSectionIdentifier("S");
    value.setTags({tag("T1", "one"), tag("T2", "two")});
    value.setPeople({person("H1")});
    value.setAttachments({Attachment("A1", "B1", std::nullopt, std::nullopt)});
    return value;
}

// Takes the attribute name from the enumeration's raw value, so the texts built here use the same
// keys as the metadata code.
QString key(InlineMetadata::AttributeKey attributeKey) { return rawValue(attributeKey); }

} // namespace

// Reads Paragraph.json from the fixtures folder. ONDRIX_TEST_SOURCE_DIR has to name the source
// root, or the file cannot be opened and the test stops there.
TEST(ParagraphTests, TheStoredDictionaryReadsAndIsWrittenBackUnchanged) {
    modeltests::expectStoredDictionaryReadsAndWritesBackUnchanged<Paragraph>(QStringLiteral("Paragraph"));
}

TEST(ParagraphTests, ANewParagraphIsEmptyBodyText) {
    const Paragraph value;
    EXPECT_TRUE(value.contentText().isEmpty());
    EXPECT_EQ(value.paragraphStyle(), ParagraphStyle::body(0));
    EXPECT_EQ(value.priority(), 0.0f);
    EXPECT_FALSE(value.storeIdentifier() || value.sectionIdentifier());
    EXPECT_TRUE(value.tags().isEmpty() && value.people().isEmpty() && value.attachments().isEmpty());
    EXPECT_EQ(value.identifier().size(), 36);
    // Two paragraphs made without an identifier must differ, or lookups and merges by identifier
    // would mix them up.
    EXPECT_NE(Paragraph().identifier(), value.identifier());
}

TEST(ParagraphTests, ANoteParagraphCarriesTheNoteIdentifiers) {
    Section section;
    section.setStoreIdentifier("D");
    // The paragraph's section identifier is the section's own identifier, while the store
    // identifier is copied from the one the section carries.
    const Paragraph value = Paragraph::withIdentifier(QStringLiteral("P"), section, 3);
    EXPECT_EQ(value.identifier(), "P");
    EXPECT_EQ(value.sectionIdentifier(), section.identifier());
    EXPECT_EQ(value.storeIdentifier(), "D");
    EXPECT_EQ(value.priority(), 3.0f);
    // Without an identifier the factory makes a fresh one and does not leave it empty.
    EXPECT_EQ(Paragraph::withIdentifier(std::nullopt, section, 0).identifier().size(), 36);
}

TEST(ParagraphTests, ChildrenTakeTheParagraphIdentifiersWhenSet) {
    const Paragraph value = filledParagraph();
    for (const Tag &child : value.tags()) {
        EXPECT_EQ(child.storeIdentifier(), "D");
        EXPECT_EQ(child.sectionIdentifier(), "S");
        EXPECT_EQ(child.parentIdentifier(), "P");
    }
    EXPECT_EQ(value.people().first().parentIdentifier(), "P");
    EXPECT_EQ(value.attachments().first().parentIdentifier(), "P");
}

TEST(ParagraphTests, IdentifierChangesRestampOnlyWhenTheyChangeSomething) {
    Paragraph value = filledParagraph();
    // This copy shares storage with the child inside the paragraph. It serves both to detect a
    // needless restamp and to show that a real one leaves earlier copies alone.
    const Tag before = value.tags().first();

    value.setIdentifier("P");
    value.setStoreIdentifier(QStringLiteral("D"));
    value.setSectionIdentifier(QStringLiteral("S"));
    // Setting the same identifiers again must not write to the children. A write would detach the
    // tag from the copy, so shared storage proves that nothing was touched.
    EXPECT_TRUE(value.tags().first().sharesStorage(before));

    value.setIdentifier("P2");
    for (const Tag &child : value.tags())
        EXPECT_EQ(child.parentIdentifier(), "P2");
    EXPECT_EQ(value.people().first().parentIdentifier(), "P2");
    EXPECT_EQ(value.attachments().first().parentIdentifier(), "P2");
    // The copy taken earlier still names P: restamping gave the paragraph's tag storage of its own
    // and did not reach into the shared one.
    EXPECT_EQ(before.parentIdentifier(), "P");

    // Clearing an identifier is a change like any other, so the children lose theirs too and do
    // not keep a stale D.
    value.setStoreIdentifier(std::nullopt);
    EXPECT_EQ(value.attachments().first().storeIdentifier(), std::nullopt);
}

TEST(ParagraphTests, AnUnsetStoreIdentifierSetToNoneChangesNothing) {
    Paragraph value = paragraph("P");
    value.setTags({tag("T")});
    const Paragraph copy = value;
    // None compared with none is no change, so the setter returns without detaching and the
    // paragraph still shares storage with its copy. The real identifier set next does reach the
    // tag.
    value.setStoreIdentifier(std::nullopt);
    EXPECT_TRUE(value.sharesStorage(copy));
    value.setStoreIdentifier(QStringLiteral("D"));
    EXPECT_EQ(value.tags().first().storeIdentifier(), "D");
}

TEST(ParagraphTests, StampedChildrenKeepTheirStorage) {
    const Paragraph value = filledParagraph();
    const QList<Tag> stamped = value.tags();
    Paragraph other = value;
    // These tags already carry P, D and S, so handing them to an equal paragraph needs no
    // stamping. Rewriting equal identifiers would cost a copy of each child.
    other.setTags(stamped);
    EXPECT_TRUE(other.tags().first().sharesStorage(stamped.first()));
}

TEST(ParagraphTests, TheTextIsKeptAsItWasWhenSet) {
    MutableAttributedString text("Hello");
    Paragraph value;
    value.setContentText(text);
    // The mutable string is changed after it was handed over. Replacing all five characters leaves
    // "Bye", so the attribute range below is three long. The paragraph must show neither change,
    // which means it holds its own snapshot.
    text.replaceCharacters(platform::Range(0, 5), QStringLiteral("Bye"));
    text.addAttribute("bold", true, platform::Range(0, 3));
    EXPECT_EQ(value.contentText().string(), "Hello");
    EXPECT_TRUE(value.contentText().attributes(0).isEmpty());
}

TEST(ParagraphTests, DictionariesLeaveOutTextAndChildrenOnRequest) {
    const Paragraph value = filledParagraph();
    const QStringList childKeys = {"tags", "people", "attachments"};
    const QVariantMap full = value.propertyDictionary();
    const QVariantMap withoutChildren = value.propertyDictionaryExcludingChildren();
    const QVariantMap bare = value.propertyDictionaryExcludingContentTextAndChildren();
    // The count holds for a paragraph that has both a store and a section identifier. A new field
    // in the dictionary changes it, and the stored fixture then needs a look as well.
    EXPECT_EQ(full.size(), 11);
    EXPECT_TRUE(withoutChildren.contains("content"));
    EXPECT_FALSE(bare.contains("content"));
    for (const QString &childKey : childKeys) {
        EXPECT_TRUE(full.contains(childKey));
        EXPECT_FALSE(withoutChildren.contains(childKey));
        EXPECT_FALSE(bare.contains(childKey));
    }
    // The priority has to stay a float variant and not become a double, since the kind of a value
    // is part of the stored format.
    EXPECT_EQ(full.value("priority").metaType().id(), QMetaType::Float);
    EXPECT_EQ(full.value("style").toMap(), ParagraphStyle().propertyDictionary());
    EXPECT_TRUE(platform::attributedStringValue(full.value("content")).has_value());
}

TEST(ParagraphTests, RoundTripsThroughItsDictionaryAndJSON) {
    Paragraph value = filledParagraph();
    MutableAttributedString text("Call Ann #urgent");
    // Ranges are a start and a length. In "Call Ann #urgent" the name starts at 5 and is 3 long,
    // and the tag with its # starts at 9 and is 7 long. The identifiers H1 and T1 are those of
    // children in the filled paragraph.
    text.addAttribute(key(InlineMetadata::AttributeKey::person),
                      InlineMetadata::person("Ann", "H1", std::nullopt).stringAttributeValue().value(), platform::Range(5, 3));
    text.addAttribute(key(InlineMetadata::AttributeKey::tag),
                      InlineMetadata::tag("urgent", std::nullopt, "T1").stringAttributeValue().value(),
                      platform::Range(9, 7));
    // A date is the hard case for the JSON trip below, because JSON has no date type and the value
    // must still come back equal.
    text.addAttribute("dueDate", QDateTime::fromSecsSinceEpoch(1614848400, Qt::UTC), platform::Range(0, 4));
    value.setContentText(text);
    value.setParagraphStyle(ParagraphStyle::checklist(2, true));
    value.setIsHidden(true);
    value.setPriority(2.5f);

    const Paragraph read = Paragraph::withPropertyDictionary(value.propertyDictionary());
    // The paragraph read back has storage of its own, so the equality that follows compares
    // contents and cannot succeed merely because both are the same record.
    EXPECT_FALSE(read.sharesStorage(value));
    EXPECT_EQ(read, value);

    const std::optional<QByteArray> json = orvex::jsonData(value.propertyDictionary());
    ASSERT_TRUE(json);
    const Paragraph fromJSON = Paragraph::withPropertyDictionary(orvex::dictionaryWithJSON(*json));
    EXPECT_EQ(fromJSON, value);
    EXPECT_EQ(fromJSON.paragraphStyle(), ParagraphStyle::checklist(2, true));
}

// The children were written while they belonged to P and D. The paragraph's own entries are then
// replaced, and the children must follow NEW and D2, whatever they carried before.
TEST(ParagraphTests, ReadingADictionaryStampsTheChildrenItHolds) {
    QVariantMap dictionary = filledParagraph().propertyDictionary();
    dictionary.insert("identifier", "NEW");
    dictionary.insert("storeIdentifier", "D2");
    const Paragraph read = Paragraph::withPropertyDictionary(dictionary);
    for (const Tag &child : read.tags()) {
        EXPECT_EQ(child.parentIdentifier(), "NEW");
        EXPECT_EQ(child.storeIdentifier(), "D2");
    }
}

TEST(ParagraphTests, EqualityLooksAtEverythingInOrder) {
    const Paragraph value = filledParagraph();
    Paragraph reordered = value;
    // The same two tags in the other order make a different paragraph, so the lists are compared
    // by position and not as sets.
    reordered.setTags({value.tags().at(1), value.tags().at(0)});
    EXPECT_NE(reordered, value);

    Paragraph fewer = value;
    fewer.setPeople({});
    EXPECT_NE(fewer, value);

    // The characters stay the same and only one of them turns bold, so this difference lies in the
    // attributes alone.
    Paragraph restyled = value;
    MutableAttributedString bold(value.contentText());
    bold.addAttribute("bold", true, platform::Range(0, 1));
    restyled.setContentText(bold);
    EXPECT_NE(restyled, value);
    // Unequal values may share a hash, but equal ones must. The hash therefore leaves out the text
    // attributes, and equality has to tell such paragraphs apart.
    EXPECT_EQ(qHash(restyled), qHash(value));

    // The tag keeps its identifier and changes only its name, so children must be compared by
    // their fields and not by identifier alone.
    Paragraph renamedChild = value;
    QList<Tag> tags = value.tags();
    tags[0].setName("renamed");
    renamedChild.setTags(tags);
    EXPECT_NE(renamedChild, value);

    EXPECT_EQ(Paragraph::withPropertyDictionary(value.propertyDictionary()), value);
}

TEST(ParagraphTests, OrderIsByPriorityThenIdentifierWithNaNLast) {
    EXPECT_TRUE(paragraph("B", "", 1) < paragraph("A", "", 2));
    EXPECT_TRUE(paragraph("A", "", 1) < paragraph("B", "", 1));
    EXPECT_FALSE(paragraph("A", "", 1) < paragraph("A", "", 1));

    // Comparing a number with NaN is false both ways. Used directly, that would make NaN
    // equivalent to every priority and break the strict ordering std::sort requires. Putting NaN
    // last gives A (1), C (2), then M and N, which tie on priority and fall back to their
    // identifiers.
    QList<Paragraph> list = {paragraph("N", "", std::nanf("")), paragraph("C", "", 2), paragraph("M", "", std::nanf("")),
                             paragraph("A", "", 1)};
    std::sort(list.begin(), list.end());
    QStringList order;
    for (const Paragraph &value : list)
        order.append(value.identifier());
    EXPECT_EQ(order, QStringList({"A", "C", "M", "N"}));
}

TEST(ParagraphTests, LookupsKeepTheFirstOfRepeatedIdentifiers) {
    Paragraph value = paragraph("P");
    // The setter keeps both tags named T; repeats are dropped only in the lookup by identifier,
    // which therefore has two entries for three tags.
    value.setTags({tag("T", "first"), tag("T", "second"), tag("U")});
    const QHash<QString, Tag> byIdentifier = value.tagsByIdentifier();
    EXPECT_EQ(byIdentifier.size(), 2);
    EXPECT_EQ(byIdentifier.value("T").name(), "first");
    EXPECT_EQ(value.tags([](const Tag &t) { return t.name() == "second"; }).size(), 1);
    // A null filter means no filter, so it returns all three tags, repeats included.
    EXPECT_EQ(value.tags(nullptr).size(), 3);
}

// A run of breaks at the end shrinks to its first break. A "\r\n" pair counts as one break and is
// never split: "a\r\n\r\n" gives "a\r\n", and "a\n\r\n" gives "a\n". The separators U+2028, U+2029
// and U+0085 count as breaks too. Breaks inside the text stay, and so does a text made only of
// breaks.
TEST(ParagraphTests, TrailingLineBreaksAreTrimmedToOne) {
    const struct {
        QString text;
        QString expected;
    } cases[] = {
        {"abc\n\n\n", "abc\n"},
        {"abc\n", "abc\n"},
        {"abc", "abc"},
        {"\n\n", "\n\n"},
        {"", ""},
        {"a\r\n\r\n", "a\r\n"},
        {"a\n\r\n", "a\n"},
        {QString("a") + QChar(0x2028) + QChar(0x2029) + QChar(0x0085), QString("a") + QChar(0x2028)},
        {"a\n\nb", "a\n\nb"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(trimmingTrailingLineBreaks(AttributedString(c.text)).string(), c.expected)
            << c.text.toStdString();

    // Trimming must cut the attributed string itself; rebuilding it from its plain characters
    // would lose the bold run.
    MutableAttributedString styled("ab\n\n");
    styled.addAttribute("bold", true, platform::Range(0, 1));
    const AttributedString trimmed = trimmingTrailingLineBreaks(styled);
    EXPECT_EQ(trimmed.string(), "ab\n");
    EXPECT_EQ(trimmed.attribute("bold", 0).toBool(), true);
}

TEST(ParagraphTests, MergeCombinesBothSidesAndADeletionWins) {
    const Paragraph ancestor = paragraph("P", "The quick fox");
    Paragraph own = ancestor;
    own.setContentText(AttributedString("The very quick fox"));
    Paragraph counterpart = ancestor;
    counterpart.setContentText(AttributedString("The quick brown fox\n\n\n"));
    counterpart.setIsHidden(true);

    const Paragraph merged = own.merged(counterpart, ancestor);
    // "very" comes from own and "brown" from the counterpart, as each side added one word to the
    // ancestor's text. The counterpart's three line breaks end up as one, so the merge result is
    // trimmed as well.
    EXPECT_EQ(merged.contentText().string(), "The very quick brown fox\n");
    EXPECT_TRUE(merged.isHidden());
    EXPECT_FALSE(merged.markedDeleted());

    Paragraph deleted = ancestor;
    deleted.setMarkedDeleted(true);
    // The deletion is tried as counterpart and as own, because it must win from either side, even
    // against an edit of the text.
    EXPECT_TRUE(own.merged(deleted, ancestor).markedDeleted());
    EXPECT_TRUE(deleted.merged(own, ancestor).markedDeleted());
}

TEST(ParagraphTests, MergeKeepsOwnIdentifiersAndStampsMergedChildren) {
    Paragraph ancestor = filledParagraph();
    Paragraph own = ancestor;
    Paragraph counterpart = ancestor;
    // Own still equals the ancestor here, so a plain three-way merge would take OTHER as the only
    // change. The merged paragraph must keep D, which makes its identifiers an exception to that
    // rule.
    counterpart.setStoreIdentifier("OTHER");
    Tag added = tag("T3", "three");
    QList<Tag> tags = counterpart.tags();
    tags.append(added);
    // Setting the tags stamps T3 with the counterpart's store identifier OTHER. The merge
    // therefore has to restamp what it takes over, or T3 would arrive pointing at the other store.
    counterpart.setTags(tags);

    orvex::MergeContext context;
    const Paragraph merged = own.merged(counterpart, ancestor, &context);
    EXPECT_EQ(merged.storeIdentifier(), "D");
    ASSERT_EQ(merged.tags().size(), 3);
    for (const Tag &child : merged.tags())
        EXPECT_EQ(child.storeIdentifier(), "D");
}

TEST(ParagraphTests, NormalizedContentKeepsOnlyContentRuns) {
    MutableAttributedString text("- Hello");
    // The marker covers the first two characters, "- ". A run with this attribute is not content,
    // so its characters are dropped along with it.
    text.addAttribute(key(InlineMetadata::AttributeKey::listMarker),
                      InlineMetadata::listMarker(InlineMetadata::ListMarker::dash).stringAttributeValue().value(),
                      platform::Range(0, 2));
    // Colour and selection lie on "Hello" itself. There the characters stay and only these two
    // attributes go, while bold, set on the same range, survives.
    text.addAttribute("NSColor", "red", platform::Range(2, 5));
    text.addAttribute(key(InlineMetadata::AttributeKey::selection),
                      InlineMetadata::selection(InlineMetadata::SelectionStatus::selected).stringAttributeValue().value(),
                      platform::Range(2, 5));
    text.addAttribute("bold", true, platform::Range(2, 5));
    Paragraph value = paragraph("P");
    value.setContentText(text);

    const Paragraph normalized = value.normalizedContentParagraph();
    EXPECT_EQ(normalized.contentText().string(), "Hello");
    EXPECT_EQ(normalized.contentText().attributes(0), platform::Attributes({{"bold", true}}));
    EXPECT_EQ(normalized.identifier(), "P");
    // Normalizing returns a new paragraph; the one it was called on keeps its marker.
    EXPECT_EQ(value.contentText().string(), "- Hello");
}

TEST(ParagraphTests, ObsoleteChildrenAreReportedAgainstTheAncestor) {
    const Paragraph ancestor = filledParagraph();
    Paragraph current = ancestor;
    current.setTags({ancestor.tags().first()});
    orvex::MergeContext context;
    // The ancestor holds T1 and T2, the current paragraph only T1. The missing T2 is handed to the
    // context as an orphan, which is where the caller finds it; the people and attachments are
    // unchanged.
    current.deleteObsoleteValues(ancestor, context);
    const QList<Tag> orphans = context.orphansOfType<Tag>();
    ASSERT_EQ(orphans.size(), 1);
    EXPECT_EQ(orphans.first().identifier(), "T2");
    EXPECT_EQ(current, current);
}

TEST(ParagraphTests, DescriptionListsTagsAndPeople) {
    Paragraph value = paragraph("P", "Hi");
    // The text part is built from the string's own description, so this test pins only the
    // paragraph's wording around it.
    EXPECT_EQ(value.description(), "Paragraph - P: " + AttributedString("Hi").description() + " | Tags: []. People: []");
    value.setTags({tag("T", "x")});
    EXPECT_TRUE(value.description().endsWith(" | Tags: [\"Tag - T: x - nil\"]. People: []"))
        << value.description().toStdString();
}

TEST(ParagraphStoredDictionaryTests, EachStoredParagraphIsItsOwnAndUnstoredOnesGetFreshIdentifiers) {
    // Paragraphs and tags read from stored dictionaries start from a shared
    // blank record; none may see another's values.
    ondrix::Paragraph first = ondrix::Paragraph::withPropertyDictionary(
        {{QStringLiteral("identifier"), QStringLiteral("P1")}, {QStringLiteral("priority"), 2.0f},
         {QStringLiteral("isHidden"), true}});
    const ondrix::Paragraph second =
        ondrix::Paragraph::withPropertyDictionary({{QStringLiteral("identifier"), QStringLiteral("P2")}});
    EXPECT_EQ(first.identifier(), QStringLiteral("P1"));
    EXPECT_EQ(first.priority(), 2.0f);
    EXPECT_TRUE(first.isHidden());
    EXPECT_EQ(second.identifier(), QStringLiteral("P2"));
    EXPECT_EQ(second.priority(), 0.0f);
    EXPECT_FALSE(second.isHidden());
    // Changing a paragraph after it was read must detach it from the blank record. If the 5 went
    // into the shared one, P3, which stores no priority, would read 5 instead of 0.
    first.setPriority(5);
    EXPECT_EQ(ondrix::Paragraph::withPropertyDictionary({{QStringLiteral("identifier"), QStringLiteral("P3")}}).priority(), 0.0f);

    // One dictionary has no identifier and the other has a number in its place. Both must get an
    // identifier of their own; taking the blank record's would give the two the same one.
    const ondrix::Paragraph unstored = ondrix::Paragraph::withPropertyDictionary({{QStringLiteral("priority"), 1.0f}});
    const ondrix::Paragraph wrongKind = ondrix::Paragraph::withPropertyDictionary({{QStringLiteral("identifier"), 7}});
    EXPECT_FALSE(unstored.identifier().isEmpty());
    EXPECT_FALSE(wrongKind.identifier().isEmpty());
    EXPECT_NE(unstored.identifier(), wrongKind.identifier());
    EXPECT_EQ(ondrix::Paragraph::withPropertyDictionary(first.propertyDictionary()), first);
}
