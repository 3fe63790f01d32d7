/*
 * Checks the queries that read paragraphs, and those that lead from paragraphs to their notes and
 * projects, against one small library. Before each test, SetUp writes two projects through the
 * fixture: D1 holds notes N1 with three paragraphs, N2 with two and Empty with none, and D2 holds
 * N3 with one. The tests then read from that database by identifier, by parent or by predicate.
 * The DocumentParts mask passed along decides which children come back filled, and identifiers
 * that match nothing are left out of the results.
 */
#include "LibraryManager/Services/UIDatabase/UIDatabaseParagraphQueries.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseDocumentQueries.h"
#include "UIDatabaseQueryTestSupport.h"

using namespace ondrix;
using uidatabasetests::UIDatabaseQueryFixture;

namespace {

class UIDatabaseParagraphQueriesTests : public UIDatabaseQueryFixture {
protected:
    void SetUp() override {
        UIDatabaseQueryFixture::SetUp();
        // N1's paragraphs are listed out of priority order; the first one
        // carries a tag and a person.
        Section first = noteWithParagraphs(s("N1"), s("D1"), 0, 0);
        // Tags and people are built from low's own identifier and set before setParagraphs puts a
        // copy of low in the list; set later, they would not reach the database.
        Paragraph low = paragraph(s("P-low"), first, 0);
        const Paragraph high = paragraph(s("P-high"), first, 2);
        const Paragraph middle = paragraph(s("P-middle"), first, 1);
        low.setTags({tag(s("T1"), low, s("urgent"))});
        low.setPeople({Person(s("U1"), s("Ann"), std::nullopt, low.identifier(), low.sectionIdentifier())});
        first.setParagraphs({high, low, middle});
        write(project(s("D1"), s("One"), {first, noteWithParagraphs(s("N2"), s("D1"), 1, 2), note(s("Empty"), s("D1"))}));
        write(project(s("D2"), s("Two"), {noteWithParagraphs(s("N3"), s("D2"), 0, 1)}));
    }
};

} // namespace

TEST_F(UIDatabaseParagraphQueriesTests, ChildrenAreFilledOnlyForTheKindsAsked) {
    // P-low has one tag and one person, so an empty list below means the kind was not asked for,
    // not that there was nothing to load. Missing gets no entry at all, rather than an empty
    // paragraph.
    const QStringList asked{s("P-low"), s("Missing")};
    const QHash<QString, Paragraph> bare = paragraphs(*database, asked, DocumentParts::paragraphs);
    ASSERT_EQ(keys(bare), QSet<QString>{s("P-low")});
    EXPECT_TRUE(bare.value(s("P-low")).tags().isEmpty());
    EXPECT_TRUE(bare.value(s("P-low")).people().isEmpty());
    const QHash<QString, Paragraph> withTags = paragraphs(*database, asked, DocumentParts::paragraphs | DocumentParts::tags);
    EXPECT_EQ(withTags.value(s("P-low")).tags().size(), 1);
    EXPECT_TRUE(withTags.value(s("P-low")).people().isEmpty());
    // Asking for the note and project as well still keys by paragraph only.
    EXPECT_EQ(keys(paragraphs(*database, asked, DocumentParts::all)), QSet<QString>{s("P-low")});
    EXPECT_TRUE(paragraphs(*database, QStringList(), DocumentParts::all).isEmpty());
}

TEST_F(UIDatabaseParagraphQueriesTests, ParagraphsOfANoteOrProjectComeByPriority) {
    // The note was written as high, low, middle, with priorities 2, 0, 1; the result comes back in
    // the order 0, 1, 2.
    EXPECT_EQ(identifiers(paragraphsOfSection(*database, s("N1"), DocumentParts::paragraphs)),
              (QStringList{s("P-low"), s("P-middle"), s("P-high")}));
    const QList<Paragraph> withChildren = paragraphsOfSection(*database, s("N1"), DocumentParts::forParagraphs);
    ASSERT_EQ(withChildren.size(), 3);
    // The front paragraph is P-low, the only one written with a person.
    EXPECT_EQ(withChildren.front().people().size(), 1);
    // Three from N1, two from N2 and none from Empty make five.
    EXPECT_EQ(paragraphsOfDocument(*database, s("D1"), DocumentParts::paragraphs).size(), 5);
    EXPECT_EQ(paragraphsOfDocument(*database, s("D2"), DocumentParts::paragraphs).size(), 1);
}

TEST_F(UIDatabaseParagraphQueriesTests, NotesAndProjectsOfParagraphs) {
    const Paragraph low = *ondrix::paragraph(*database, s("P-low"), DocumentParts::paragraphs);
    EXPECT_EQ(sectionOf(*database, low, DocumentParts::sections)->identifier(), s("N1"));
    EXPECT_EQ(documentOf(*database, low, DocumentParts::document)->identifier(), s("D1"));
    // Only this copy in memory changes; the stored P-low still belongs to N1. The empty result
    // shows that the lookup follows the section identifier carried by the value passed in.
    Paragraph orphan = low;
    orphan.setSectionIdentifier(s("Gone"));
    EXPECT_FALSE(sectionOf(*database, orphan, DocumentParts::sections));

    const QHash<QString, QString> parents =
        sectionIdentifiersOfParagraphs(*database, {s("P-low"), s("N2-P0"), s("N3-P0"), s("Missing")});
    EXPECT_EQ(parents, (QHash<QString, QString>{{s("P-low"), s("N1")}, {s("N2-P0"), s("N2")}, {s("N3-P0"), s("N3")}}));

    // A note without paragraphs is treated like an unknown one: neither Empty nor Missing becomes
    // a key, so callers must not expect an entry for each identifier they pass.
    QHash<QString, QStringList> children = paragraphIdentifiersOfSections(*database, {s("N2"), s("Empty"), s("Missing")});
    ASSERT_EQ(keys(children), QSet<QString>{s("N2")});
    QStringList ofN2 = children.value(s("N2"));
    // Sorted first, so the test does not depend on the order of identifiers within a note.
    ofN2.sort();
    EXPECT_EQ(ofN2, (QStringList{s("N2-P0"), s("N2-P1")}));

    const QHash<Section, QStringList> notes =
        sectionsOfParagraphs(*database, {s("N2-P0"), s("N2-P1"), s("N3-P0"), s("Missing")}, DocumentParts::sections);
    ASSERT_EQ(notes.size(), 2);
    // QHash iterates in no fixed order, so the expected list is picked by the note's identifier.
    for (auto it = notes.cbegin(); it != notes.cend(); ++it) {
        if (it.key().identifier() == s("N2"))
            EXPECT_EQ(it.value(), (QStringList{s("N2-P0"), s("N2-P1")}));
        else
            EXPECT_EQ(it.value(), QStringList{s("N3-P0")});
    }
}

TEST_F(UIDatabaseParagraphQueriesTests, PredicateFetchesWithChildrenKeepTheRowOrder) {
    // %K takes the attribute name and %@ the value compared with it, which limits both fetches to
    // the three paragraphs of N1.
    const auto predicate = orvex::Predicate::withFormat(s("%K == %@"), {s("sectionIdentifier"), s("N1")});
    const QList<Paragraph> found =
        paragraphs(*database, predicate, {{s("priority"), false}}, 2, DocumentParts::paragraphs | DocumentParts::people);
    // Descending with a limit of 2, priorities 2, 1, 0 give P-high and P-middle. Filling in people
    // must not disturb that order.
    ASSERT_EQ(identifiers(found), (QStringList{s("P-high"), s("P-middle")}));
    EXPECT_EQ(identifiers(paragraphs(*database, predicate, {{s("priority"), true}}, 1, DocumentParts::paragraphs)),
              QStringList{s("P-low")});
}
