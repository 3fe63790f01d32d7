/*
 * Checks that a copy made by `reidentified` gets new identifiers without losing its content or its
 * inner links. The tests build an original with short, known identifiers such as T1 or R1, copy
 * it, and compare the two to see which identifiers changed and which stayed. The first flag
 * decides whether nested values are renewed as well, the second whether a note counts as an exact
 * copy that keeps its template and edited date. Identifiers occur both in the model objects and in
 * the attributes of text runs, so many checks compare the two places with each other.
 */
#include "Models/Reidentifiable.h"
#include "TextTransformation/ReidentifiableText.h"

#include <gtest/gtest.h>
#include "Models/Document.h"
#include "Models/InlineMetadataRepresentable.h"
#include "Platform/Values/AttributedString.h"
#include "Support/TestSupport.h"
#include "Models/InlineMetadataText.h"
#include "Models/ParagraphStyle.h"
#include "TextTransformation/Sections/SectionTransformer.h"
#include "TextTransformation/StyleSheets/GenericSectionStyleSheet.h"

using namespace ondrix;
using platform::AttributedString;
using platform::Attributes;
using platform::MutableAttributedString;
using Key = InlineMetadata::AttributeKey;

namespace {

// Adds the attribute form of each metadata value to `others`, which is taken by value, so the
// caller's set can serve for several runs. Plain attributes such as bold go in through `others`
// and end up beside the metadata.
Attributes reidentifiedAttributesOf(std::initializer_list<InlineMetadata> metadata, Attributes others = {}) {
    for (const InlineMetadata &value : metadata) {
        const orvex::StringAttribute attribute = value.stringAttributeValue();
        others.insert(attribute.key(), attribute.value());
    }
    return others;
}

Tag tagNamed(const char *name, const char *identifier) {
    return Tag(QString::fromLatin1(identifier), QString::fromLatin1(name), std::nullopt, std::nullopt, std::nullopt);
}

// Works only for metadata that holds a table payload, because the optional is dereferenced without
// a check.
InlineMetadata::TableInfo cellInfo(const InlineMetadata &metadata) {
    return *metadata.tablePayload();
}

// One paragraph holding one table cell (optionally split into a plain and a
// bold run, as styled cell text is).
Paragraph cellParagraph(const char *text, InlineMetadata::TableInfo info, bool splitRun = false) {
    const Attributes cell = reidentifiedAttributesOf({InlineMetadata::table(info)});
    Attributes bold = cell;
    bold.insert("bold", true);
    const QString string = QString::fromLatin1(text);
    return Paragraph::withText(splitRun ? AttributedString::withRuns(string, {{1, cell}, {string.size() - 1, bold}})
                                        : AttributedString(string, cell),
                               ParagraphStyle());
}

} // namespace

// Attachments, tags and people have no nested values here, so both flags vary between the calls
// while the outcome stays the same: a new identifier, with the other fields carried over.
TEST(ReidentifiableTests, LeafRecordsGetFreshIdentifiersAndAreNotDeleted) {
    Attachment attachment(QString("A"), QString("BLOB"), QString("P"), QString("S"));
    // Set on the original so that the cleared mark on the copy proves something; a value that was
    // never marked would pass either way.
    attachment.setMarkedDeleted(true);
    const Attachment renewed = reidentified(attachment, true, true);
    EXPECT_NE(renewed.identifier(), "A");
    // The new identifier cannot be known beforehand, so the test pins only that it differs from
    // the old one and how long it is.
    EXPECT_EQ(renewed.identifier().size(), 36);
    EXPECT_EQ(renewed.blobIdentifier(), "BLOB");
    EXPECT_EQ(renewed.parentIdentifier(), QString("P"));
    EXPECT_FALSE(renewed.markedDeleted());
    EXPECT_TRUE(attachment.markedDeleted()) << "the original stays as it was";

    Tag tag(QString("T"), "due", TagValue::number(2), QString("P"), QString("S"));
    tag.setMarkedDeleted(true);
    const Tag renewedTag = reidentified(tag, false, false);
    EXPECT_NE(renewedTag.identifier(), "T");
    EXPECT_EQ(renewedTag.name(), "due");
    EXPECT_EQ(renewedTag.value(), tag.value());
    EXPECT_FALSE(renewedTag.markedDeleted());

    const Person person(QString("X"), "Ada", QString("C"), std::nullopt, std::nullopt);
    const Person renewedPerson = reidentified(person, true, false);
    EXPECT_NE(renewedPerson.identifier(), "X");
    EXPECT_EQ(renewedPerson.contactIdentifier(), QString("C"));
}

// Renewing a paragraph's tags and people must also rewrite the runs that refer to them, or the
// text would point at identifiers that its own lists no longer contain. The test puts one run of
// each kind into a single text and reads them back by offset.
TEST(ReidentifiableTests, ParagraphTextFollowsItsRenewedChildren) {
    const Tag star = tagNamed("star", "T1");
    const Tag unlisted = tagNamed("gone", "T2");
    const Person ada(QString("P1"), "Ada", std::nullopt, std::nullopt, std::nullopt);
    const CalendarManagerReminder reminder;
    // Only the first two runs carry this identifier. It differs from the paragraph's own
    // identifier, which lets the test see whether the attribute in the text is touched.
    const Attributes paragraphIdentity = reidentifiedAttributesOf({InlineMetadata::paragraphIdentifier("OLD PARAGRAPH")});
    // The runs must add up to the text's 33 characters. They start at 0 and 8 for the two star
    // tags, 16 for the unlisted tag, 22 for the person, 27 for the reminder and 29 for the link;
    // the checks below use these offsets, so a change to the text moves them.
    Paragraph paragraph = Paragraph::withText(
        AttributedString::withRuns("#star a #star b #gone @Ada ⏰ link",
                                   {{5, reidentifiedAttributesOf({inlineMetadata(star)}, paragraphIdentity)},
                                    {3, paragraphIdentity},
                                    {5, reidentifiedAttributesOf({inlineMetadata(star)}, {{"bold", true}})},
                                    {3, {}},
                                    {5, reidentifiedAttributesOf({inlineMetadata(unlisted)})},
                                    {1, {}},
                                    {4, reidentifiedAttributesOf({inlineMetadata(ada)})},
                                    {1, {}},
                                    {1, reidentifiedAttributesOf({InlineMetadata::reminder(reminder, "T1")})},
                                    {1, {}},
                                    {4, reidentifiedAttributesOf({InlineMetadata::link("ondrix://note/N")})}}),
        ParagraphStyle());
    // Only the star tag is listed. The tag T2 occurs in the text alone, so no renewed child exists
    // from which its run could take a new identifier.
    paragraph.setTags({star});
    paragraph.setPeople({ada});
    paragraph.setMarkedDeleted(true);

    const Paragraph renewed = reidentified(paragraph, true, false);
    EXPECT_NE(renewed.identifier(), paragraph.identifier());
    EXPECT_FALSE(renewed.markedDeleted());
    // Stops the test before `at(0)` is used on a list that may be empty.
    ASSERT_EQ(renewed.tags().size(), 1);
    const QString newStar = renewed.tags().at(0).identifier();
    EXPECT_NE(newStar, "T1");
    // The tag's parent must follow the paragraph's new identifier, not the one it was copied from.
    EXPECT_EQ(renewed.tags().at(0).parentIdentifier(), renewed.identifier());
    const AttributedString text = renewed.contentText();
    // Both star runs, at 0 and 8, must name the same new identifier as the listed tag. Renewing
    // each run by itself would split one tag into two.
    EXPECT_EQ(inlineMetadata(text, Key::tag, 0)->tagPayload()->identifier, newStar);
    EXPECT_EQ(inlineMetadata(text, Key::tag, 8)->tagPayload()->identifier, newStar);
    EXPECT_EQ(text.attribute("bold", 8), QVariant(true)) << "other attributes of the run stay";
    EXPECT_EQ(inlineMetadata(text, Key::tag, 16)->tagPayload()->identifier, "T2") << "an unlisted tag keeps its identifier";
    EXPECT_EQ(inlineMetadata(text, Key::person, 22)->personPayload()->identifier, renewed.people().at(0).identifier());
    EXPECT_NE(renewed.people().at(0).identifier(), "P1");
    EXPECT_EQ(inlineMetadata(text, Key::reminder, 27)->reminderPayload()->identifier, "T1")
        << "reminder runs keep the old tag identifier";
    EXPECT_EQ(inlineMetadata(text, Key::link, 29), InlineMetadata::link("ondrix://note/N"));
    // The paragraph identifier stored in the text stays the old one although the paragraph object
    // has a new one.
    EXPECT_EQ(paragraphIdentifier(text, 0), QString("OLD PARAGRAPH"));
    EXPECT_EQ(text.string(), paragraph.contentText().string());

    // Without children the tag keeps T1 and the text stays equal, yet the tag's parent still
    // becomes the new paragraph identifier.
    const Paragraph withoutChildren = reidentified(paragraph, false, false);
    EXPECT_EQ(withoutChildren.tags().at(0).identifier(), "T1");
    EXPECT_EQ(withoutChildren.tags().at(0).parentIdentifier(), withoutChildren.identifier());
    EXPECT_EQ(withoutChildren.contentText(), paragraph.contentText());
}

// Table cells are separate paragraphs tied together only by equal identifiers in their runs.
// Renewal therefore has to map equal old texts to equal new ones across the whole section; a fresh
// value per paragraph would take the table apart.
TEST(ReidentifiableTests, TablesKeepTheirShapeUnderFreshIdentifiers) {
    // Row R1 holds cells C1 (column K1, split into two runs) and C2 (K2); row
    // R2 holds C3 (K1). A second table U shares the old row and column texts.
    Section section;
    section.setParagraphs({cellParagraph("one", {"T", "C1", "R1", "K1", TableTextAlignment::center}, true),
                           cellParagraph("two", {"T", "C2", "R1", "K2", TableTextAlignment::right}),
                           cellParagraph("three", {"T", "C3", "R2", "K1", TableTextAlignment::left}),
                           cellParagraph("four", {"U", "D1", "R1", "K1", TableTextAlignment::left})});
    const Section renewed = reidentified(section, true, false);
    QList<InlineMetadata::TableInfo> cells;
    for (const Paragraph &paragraph : renewed.paragraphs())
        cells.append(cellInfo(*inlineMetadata(paragraph.contentText(), Key::table, 0)));
    // Offset 2 lies in the bold second run of "one", so this is the same cell as `cells[0]` read
    // from its other run.
    const InlineMetadata::TableInfo splitTail = cellInfo(*inlineMetadata(renewed.paragraphs().at(0).contentText(), Key::table, 2));

    // Each case states whether two new identifiers must be equal. The last one shows that rows are
    // mapped by their old text across the section: R1 in table T and R1 in table U get the same
    // new identifier, while the tables themselves differ.
    const struct {
        const char *name;
        QString a;
        QString b;
        bool same;
    } cases[] = {
        {"one table", cells[0].identifier, cells[1].identifier, true},
        {"one table, other row", cells[0].identifier, cells[2].identifier, true},
        {"two tables", cells[0].identifier, cells[3].identifier, false},
        {"one row", cells[0].rowIdentifier, cells[1].rowIdentifier, true},
        {"two rows", cells[0].rowIdentifier, cells[2].rowIdentifier, false},
        {"one column", cells[0].columnIdentifier, cells[2].columnIdentifier, true},
        {"two columns", cells[0].columnIdentifier, cells[1].columnIdentifier, false},
        {"cells differ", cells[0].cellIdentifier, cells[1].cellIdentifier, false},
        {"cells differ too", cells[1].cellIdentifier, cells[2].cellIdentifier, false},
        {"two runs of one cell", cells[0].cellIdentifier, splitTail.cellIdentifier, true},
        {"old row text reused elsewhere", cells[0].rowIdentifier, cells[3].rowIdentifier, true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.a == c.b, c.same) << c.name;
    // The cases above compare new identifiers only with each other and would also hold if nothing
    // had been renewed. This list of the old texts closes that gap.
    const QStringList oldIdentifiers{"T", "U", "C1", "C2", "C3", "D1", "R1", "R2", "K1", "K2"};
    for (const InlineMetadata::TableInfo &cell : cells) {
        for (const QString &identifier : {cell.identifier, cell.cellIdentifier, cell.rowIdentifier, cell.columnIdentifier})
            EXPECT_FALSE(oldIdentifiers.contains(identifier)) << identifier.toStdString();
    }
    EXPECT_EQ(cells[0].cellAlignment, TableTextAlignment::center);
    EXPECT_EQ(cells[1].cellAlignment, TableTextAlignment::right);
    EXPECT_EQ(renewed.paragraphs().at(0).contentText().attribute("bold", 2), QVariant(true));
}

// Unlike table parts, two rules that share the old identifier H must not share a new one: each
// rule is renewed by itself.
TEST(ReidentifiableTests, HorizontalRulesGetIdentifiersOfTheirOwn) {
    Section section;
    const Attributes rule = reidentifiedAttributesOf({InlineMetadata::horizontalRule("H")});
    section.setParagraphs({Paragraph::withText(AttributedString("—", rule), ParagraphStyle()),
                           Paragraph::withText(AttributedString("—", rule), ParagraphStyle())});
    const Section renewed = reidentified(section, true, true);
    const QString first = *inlineMetadata(renewed.paragraphs().at(0).contentText(), Key::horizontalRule, 0)->horizontalRulePayload();
    const QString second = *inlineMetadata(renewed.paragraphs().at(1).contentText(), Key::horizontalRule, 0)->horizontalRulePayload();
    EXPECT_NE(first, "H");
    EXPECT_NE(second, "H");
    EXPECT_NE(first, second);
}

TEST(ReidentifiableTests, NotesAsExactCopiesOrNot) {
    Section section;
    section.setStoreIdentifier(QString("PROJECT"));
    section.setTemplateIdentifier(QString("TEMPLATE:NOTE"));
    section.setEditedDate(platform::Date::withTimeIntervalSinceReferenceDate(5));
    section.setTitle("Kept");
    section.setMarkedDeleted(true);
    section.setParagraphs({Paragraph()});

    // With the exact flag the template identifier and edited date survive, while the deletion mark
    // is cleared all the same. Without children the paragraph keeps its identifier and its link to
    // the original note.
    const Section exact = reidentified(section, false, true);
    EXPECT_EQ(exact.templateIdentifier(), section.templateIdentifier());
    EXPECT_EQ(exact.editedDate(), section.editedDate());
    EXPECT_FALSE(exact.markedDeleted());
    EXPECT_EQ(exact.paragraphs().at(0).identifier(), section.paragraphs().at(0).identifier());
    EXPECT_EQ(exact.paragraphs().at(0).sectionIdentifier(), section.identifier()) << "no children: no stamping";

    // With children and without the exact flag, template and edited date are dropped, but title
    // and store identifier stay. The paragraph gets a new identifier and points to the copy.
    const Section copy = reidentified(section, true, false);
    EXPECT_NE(copy.identifier(), section.identifier());
    EXPECT_FALSE(copy.templateIdentifier());
    EXPECT_FALSE(copy.editedDate());
    EXPECT_EQ(copy.title(), "Kept");
    EXPECT_EQ(copy.storeIdentifier(), QString("PROJECT"));
    EXPECT_NE(copy.paragraphs().at(0).identifier(), section.paragraphs().at(0).identifier());
    EXPECT_EQ(copy.paragraphs().at(0).sectionIdentifier(), copy.identifier());
}

TEST(ReidentifiableTests, ProjectsWithAndWithoutTheirNotes) {
    Section section;
    section.setTemplateIdentifier(QString("TEMPLATE"));
    section.setEditedDate(platform::Date::withTimeIntervalSinceReferenceDate(5));
    Document document;
    document.setSections({section});

    // The exact flag is passed here, but it does not reach the notes: they lose template and
    // edited date, and their store identifier becomes that of the new document.
    const Document withNotes = reidentified(document, true, true);
    EXPECT_NE(withNotes.identifier(), document.identifier());
    const Section note = withNotes.sections().at(0);
    EXPECT_NE(note.identifier(), document.sections().at(0).identifier());
    EXPECT_FALSE(note.templateIdentifier()) << "notes of a renewed project are never exact copies";
    EXPECT_FALSE(note.editedDate());
    EXPECT_EQ(note.storeIdentifier(), withNotes.identifier());

    // Only the document's own identifier changes; the sections stay equal to the originals and
    // still name the old document as their store.
    const Document withoutNotes = reidentified(document, false, true);
    EXPECT_NE(withoutNotes.identifier(), document.identifier());
    EXPECT_EQ(withoutNotes.sections(), document.sections());
    EXPECT_EQ(withoutNotes.sections().at(0).storeIdentifier(), document.identifier());
}

// Covers the overload that takes editor text. The view is first produced from a real note, because
// the renewal needs the paragraph and tag attributes that the transformer writes into it.
TEST(ReidentifiableTests, EditorTextIsRenewedThroughItsNote) {
    Section section;
    const Tag star = tagNamed("star", "T1");
    Paragraph paragraph = Paragraph::withText(
        AttributedString::withRuns("now star", {{4, {}}, {4, reidentifiedAttributesOf({inlineMetadata(star)})}}),
        ParagraphStyle::checklist(0, true));
    paragraph.setTags({star});
    section.setParagraphs({paragraph, Paragraph::withText(AttributedString("second"), ParagraphStyle())});
    MutableAttributedString view;
    SectionTransformer(std::make_shared<GenericSectionStyleSheet>()).transformToView(section, view, std::nullopt);

    const AttributedString renewed = reidentified(view, true, false);
    EXPECT_EQ(renewed.string(), view.string());
    const std::optional<QString> firstParagraph = paragraphIdentifier(renewed, 0);
    ASSERT_TRUE(firstParagraph);
    EXPECT_NE(*firstParagraph, section.paragraphs().at(0).identifier());
    // The last character belongs to the second paragraph, so the two renewed paragraphs must not
    // end up under one identifier.
    EXPECT_NE(paragraphIdentifier(renewed, renewed.length() - 1), firstParagraph);
    // The tag is searched for instead of counted, so the check does not depend on what the view
    // places before it. `indexOf` gives -1 when nothing is found, which must not be used as an
    // offset.
    const qsizetype tagLocation = renewed.string().indexOf("star");
    ASSERT_GE(tagLocation, 0);
    ASSERT_TRUE(inlineMetadata(renewed, Key::tag, tagLocation));
    EXPECT_NE(inlineMetadata(renewed, Key::tag, tagLocation)->tagPayload()->identifier, "T1");
    EXPECT_EQ(renewed.attribute("checklist", 0), view.attribute("checklist", 0));
}
