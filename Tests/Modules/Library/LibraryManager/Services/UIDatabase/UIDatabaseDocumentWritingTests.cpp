/*
 * Writes project, note and paragraph values into the UI database and reads them back through the
 * query functions, to pin down what a write stores, stamps, skips and removes. The tests share a
 * project builder with fixed identifiers, so a second write of it addresses the objects of the
 * first, and an edited copy acts as an update. A deletion shows as a query that finds nothing
 * under the identifier. Where a test asks whether a write changed something, it commits first,
 * because pending changes of an earlier write would hide the answer.
 */
#include "LibraryManager/Services/UIDatabase/UIDatabaseDocumentWriting.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseDocumentQueries.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseParagraphQueries.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseChildQueries.h"
#include "Models/InlineMetadata.h"
#include "Models/InlineMetadataText.h"
#include "Platform/Values/AttributedString.h"
#include "UIDatabaseQueryTestSupport.h"

using namespace ondrix;
using uidatabasetests::UIDatabaseQueryFixture;

namespace {

class UIDatabaseDocumentWritingTests : public UIDatabaseQueryFixture {
protected:
    /// Project "D1" with two notes of three paragraphs; the first paragraph
    /// of the first note carries a tag.
    Document filledProject() {
        Section first = noteWithParagraphs(s("N1"), s("D1"), 0, 3);
        // This list is a copy, so the tag reaches the note only through setParagraphs() below.
        QList<Paragraph> paragraphs = first.paragraphs();
        paragraphs[0].setTags({tag(s("T1"), paragraphs[0], s("urgent"))});
        first.setParagraphs(paragraphs);
        return project(s("D1"), s("Project"), {first, noteWithParagraphs(s("N2"), s("D1"), 1, 3)});
    }
};

} // namespace

TEST_F(UIDatabaseDocumentWritingTests, AProjectIsWrittenWithEveryPartAndAnUnchangedRewriteChangesNothing) {
    write(filledProject());
    const std::optional<Document> stored = document(*database, s("D1"), DocumentParts::all);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->title(), s("Project"));
    // Asserted rather than expected, as the front() calls that follow are undefined on an empty
    // list.
    ASSERT_EQ(identifiers(stored->sections()), (QStringList{s("N1"), s("N2")}));
    EXPECT_EQ(stored->sections().front().paragraphs().size(), 3);
    ASSERT_EQ(stored->sections().front().paragraphs().front().tags().size(), 1);
    EXPECT_EQ(stored->sections().front().paragraphs().front().tags().front().name(), s("urgent"));

    // The first write must be out of the pending changes, or the second one could not be judged on
    // its own.
    commit();
    ASSERT_FALSE(hasChanges());
    // The project is built anew here, so the write can only recognise it as unchanged by its
    // identifiers and contents.
    write(filledProject());
    EXPECT_FALSE(hasChanges());
}

TEST_F(UIDatabaseDocumentWritingTests, NotesOfAnotherStoreAreStampedWithTheProjectAndTheCallersCopyStays) {
    const Section foreign = noteWithParagraphs(s("N1"), s("Elsewhere"), 0, 2);
    const Document value = project(s("D1"), s("Project"), {foreign});
    write(value);
    const std::optional<Section> stored = section(*database, s("N1"), DocumentParts::forSections);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->storeIdentifier(), s("D1"));
    for (const Paragraph &paragraph : paragraphsOfSection(*database, s("N1"), DocumentParts::paragraphs))
        EXPECT_EQ(paragraph.storeIdentifier(), s("D1")) << paragraph.identifier().toStdString();
    // The loop above also passes on an empty list; this count of 2 shows that the paragraphs were
    // written and belong to the project.
    EXPECT_EQ(paragraphsOfDocument(*database, s("D1"), DocumentParts::paragraphs).size(), 2);
    // Stamping works on a copy: the value handed in keeps the store it was built for.
    EXPECT_EQ(foreign.storeIdentifier(), s("Elsewhere"));
}

TEST_F(UIDatabaseDocumentWritingTests, ANoteMarkedDeletedGoesWithItsParagraphsAndTheNextNotesAreStillWritten) {
    write(filledProject());
    Document changed = filledProject();
    QList<Section> notes = changed.sections();
    // The deleted note stands before the renamed one, so a write that stopped at the deletion
    // would leave N2 with its old title.
    notes[0].setMarkedDeleted(true);
    notes[1].setTitle(s("Renamed"));
    changed.setSections(notes);
    write(changed);
    EXPECT_FALSE(section(*database, s("N1"), DocumentParts::sections));
    EXPECT_TRUE(paragraphsOfSection(*database, s("N1"), DocumentParts::paragraphs).isEmpty());
    // The tag hangs on the first paragraph of N1, so it shows that the deletion reaches two levels
    // down.
    EXPECT_FALSE(ondrix::tag(*database, s("T1")));
    const std::optional<Section> renamed = section(*database, s("N2"), DocumentParts::sections);
    ASSERT_TRUE(renamed);
    EXPECT_EQ(renamed->title(), s("Renamed"));
}

TEST_F(UIDatabaseDocumentWritingTests, ANoteWriteTouchesOnlyTheParagraphsNamed) {
    const Section value = noteWithParagraphs(s("N1"), s("D1"), 0, 3);
    // An empty set writes the note alone, although the value carries the paragraphs N1-P0 to
    // N1-P2.
    update(*database, value, QSet<QString>());
    EXPECT_TRUE(section(*database, s("N1"), DocumentParts::sections));
    EXPECT_TRUE(paragraphsOfSection(*database, s("N1"), DocumentParts::paragraphs).isEmpty());

    update(*database, value, QSet<QString>{s("N1-P1")});
    EXPECT_EQ(identifiers(paragraphsOfSection(*database, s("N1"), DocumentParts::paragraphs)), QStringList{s("N1-P1")});

    // Without a set the paragraphs are all written: the one already stored and the two still
    // absent make 3.
    update(*database, value);
    EXPECT_EQ(paragraphsOfSection(*database, s("N1"), DocumentParts::paragraphs).size(), 3);
}

TEST_F(UIDatabaseDocumentWritingTests, StoredTextKeepsOnlyContentRunsWithoutTemporaryAttributes) {
    const auto key = [](InlineMetadata::AttributeKey attributeKey) { return rawValue(attributeKey); };
    platform::MutableAttributedString text(s("- Hello"));
    // The text has 7 characters: the marker covers the 2 of "- ", the selection and the bold
    // attribute both cover the 5 of "Hello".
    text.addAttribute(key(InlineMetadata::AttributeKey::listMarker),
                      InlineMetadata::listMarker(InlineMetadata::ListMarker::dash).stringAttributeValue().value(),
                      platform::Range(0, 2));
    text.addAttribute(key(InlineMetadata::AttributeKey::selection),
                      InlineMetadata::selection(InlineMetadata::SelectionStatus::selected).stringAttributeValue().value(),
                      platform::Range(2, 5));
    text.addAttribute(s("bold"), true, platform::Range(2, 5));
    Paragraph value = paragraph(s("P1"), note(s("N1"), s("D1")), 0);
    value.setContentText(text);

    update(*database, value);
    const std::optional<Paragraph> stored = ondrix::paragraph(*database, s("P1"), DocumentParts::paragraphs);
    ASSERT_TRUE(stored);
    // The run with the list marker is dropped together with its characters, which leaves 7 - 2 =
    // 5. The selection loses only its attribute, so its text stays and bold is what remains on it.
    EXPECT_EQ(stored->contentText().string(), s("Hello"));
    EXPECT_EQ(stored->contentText().attributes(0), platform::Attributes({{s("bold"), true}}));
    // The marker is still in the caller's value, so the text was reduced in a copy.
    EXPECT_EQ(value.contentText().string(), s("- Hello"));
}

TEST_F(UIDatabaseDocumentWritingTests, ChildrenAreStampedWithTheWritingParagraph) {
    const Section parent = note(s("N1"), s("D1"));
    Paragraph value = paragraph(s("P1"), parent, 0);
    Tag stray = tag(s("T1"), value, s("misplaced"));
    // Parent and store are made wrong on purpose; the write has to replace both with those of the
    // paragraph that holds the tag.
    stray.setParentIdentifier(s("Elsewhere"));
    stray.setStoreIdentifier(s("OtherStore"));
    Person mentioned(s("U1"), s("Ann"), std::nullopt, std::nullopt, std::nullopt);
    value.setTags({stray});
    value.setPeople({mentioned});

    update(*database, value);
    const std::optional<Tag> storedTag = ondrix::tag(*database, s("T1"));
    ASSERT_TRUE(storedTag);
    EXPECT_EQ(storedTag->parentIdentifier(), s("P1"));
    EXPECT_EQ(storedTag->storeIdentifier(), s("D1"));
    EXPECT_EQ(storedTag->sectionIdentifier(), s("N1"));
    const std::optional<Person> storedPerson = person(*database, s("U1"));
    ASSERT_TRUE(storedPerson);
    EXPECT_EQ(storedPerson->parentIdentifier(), s("P1"));

    // A child marked deleted loses its object; the paragraph stays.
    stray.setMarkedDeleted(true);
    // The list holds a copy of the tag, so the deletion mark set on stray counts only once the
    // list is set again.
    value.setTags({stray});
    update(*database, value);
    EXPECT_FALSE(ondrix::tag(*database, s("T1")));
    EXPECT_TRUE(ondrix::paragraph(*database, s("P1"), DocumentParts::paragraphs));
}

TEST_F(UIDatabaseDocumentWritingTests, AProjectWithoutNotesWritesOnlyItself) {
    write(project(s("D1"), s("Alone")));
    const std::optional<Document> stored = document(*database, s("D1"), DocumentParts::all);
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->sections().isEmpty());
    // Commits the first version, so the changes reported below can come only from the new title.
    commit();
    write(project(s("D1"), s("Renamed")));
    EXPECT_TRUE(hasChanges());
    EXPECT_EQ(document(*database, s("D1"), DocumentParts::document)->title(), s("Renamed"));
}

TEST_F(UIDatabaseDocumentWritingTests, DeletingANoteTakesItsParagraphsAndChildren) {
    write(filledProject());
    // Built afresh and not read from the database, so the deletion has to find the stored note by
    // what the value carries.
    const Section first = filledProject().sections().front();
    deleteValue(*database, first);
    EXPECT_FALSE(section(*database, s("N1"), DocumentParts::sections));
    EXPECT_TRUE(paragraphsOfSection(*database, s("N1"), DocumentParts::paragraphs).isEmpty());
    EXPECT_FALSE(ondrix::tag(*database, s("T1")));
    // The other note of the project keeps its 3 paragraphs, so the deletion stays within N1.
    EXPECT_EQ(paragraphsOfSection(*database, s("N2"), DocumentParts::paragraphs).size(), 3);
}
