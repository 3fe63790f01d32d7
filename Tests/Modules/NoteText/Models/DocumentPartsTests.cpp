/*
 * Checks a set of document parts kept as bits in one integer: its raw values, its names, its split
 * into single parts and its set operations. The sets are built from one another, with forSections
 * being all without the document and forParagraphs also leaving out sections, so later
 * expectations rest on the first test.
 */
#include "Models/DocumentParts.h"

#include <gtest/gtest.h>
#include "Support/TestSupport.h"

using namespace ondrix;

TEST(DocumentPartsTests, NamedValuesHaveTheirRawValues) {
    EXPECT_EQ(DocumentParts::document.rawValue(), 1);
    EXPECT_EQ(DocumentParts::attachments.rawValue(), 32);
    EXPECT_EQ(DocumentParts::all.rawValue(), 63);
    EXPECT_EQ(DocumentParts::forSections, DocumentParts::all.subtracting(DocumentParts::document));
    EXPECT_EQ(DocumentParts::forParagraphs, DocumentParts::forSections.subtracting(DocumentParts::sections));
    // 24 is 8 + 16: two members joined set exactly two bits.
    EXPECT_EQ((DocumentParts{DocumentParts::people, DocumentParts::tags}).rawValue(), 24);
    EXPECT_TRUE(DocumentParts::none.isEmpty());
}

TEST(DocumentPartsTests, WordsNameSingleMembersCaseInsensitively) {
    // The words are singular, in any letter case, and matched whole. The plurals "people", "tags"
    // and "sections" give nothing, and neither does "tag " with its trailing space.
    const struct {
        const char *word;
        std::optional<DocumentParts> expected;
    } cases[] = {
        {"document", DocumentParts::document}, {"Section", DocumentParts::sections},
        {"PARAGRAPH", DocumentParts::paragraphs}, {"PERSON", DocumentParts::people},
        {"Tag", DocumentParts::tags},          {"attachment", DocumentParts::attachments},
        {"people", std::nullopt},              {"tags", std::nullopt},
        {"tag ", std::nullopt},                {"", std::nullopt},
        {"sections", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DocumentParts::fromStringValue(QString::fromUtf8(c.word)), c.expected) << c.word;
}

TEST(DocumentPartsTests, IndividualPartsListTagsBeforePeopleAndDropUnknownBits) {
    // The order of the list is fixed by the code and is independent of how the set was built.
    EXPECT_EQ(DocumentParts::forSections.individualParts(),
              (QList<DocumentParts>{DocumentParts::sections, DocumentParts::paragraphs, DocumentParts::tags,
                                    DocumentParts::people, DocumentParts::attachments}));
    // The known bits add up to 63, so 64 is the first unknown one. It is dropped and the list is
    // empty.
    EXPECT_TRUE(DocumentParts(64).individualParts().isEmpty());
    EXPECT_TRUE(DocumentParts::none.individualParts().isEmpty());
    EXPECT_EQ(DocumentParts::all.individualParts().size(), 6);
    // The shift binds tighter than the "|", so this is bit 40 together with the document bit, and
    // only the latter is listed. The qint64 is needed because a 32-bit int cannot be shifted by
    // 40.
    EXPECT_EQ(DocumentParts(qint64(1) << 40 | 1).individualParts(), QList<DocumentParts>{DocumentParts::document});
}

TEST(DocumentPartsTests, SetAlgebraWorksBitByBit) {
    DocumentParts parts = DocumentParts::tags;
    // insert() tells whether the set changed, so the second call gives false. remove() hands back
    // what was taken out, or nothing if it was not there.
    EXPECT_TRUE(parts.insert(DocumentParts::people));
    EXPECT_FALSE(parts.insert(DocumentParts::people));
    EXPECT_EQ(parts.remove(DocumentParts::attachments), std::nullopt);
    EXPECT_EQ(parts.remove(DocumentParts::tags), DocumentParts::tags);
    EXPECT_EQ(parts, DocumentParts::people);
    EXPECT_TRUE(DocumentParts::people.isSubset(DocumentParts::forParagraphs));
    EXPECT_TRUE(DocumentParts::document.isDisjoint(DocumentParts::forSections));
    // Only bits found in exactly one of the sets remain: 62 against 63 leaves 1, the document.
    EXPECT_EQ(DocumentParts::forSections.symmetricDifference(DocumentParts::all), DocumentParts::document);
    EXPECT_EQ(DocumentParts::forSections.intersection(DocumentParts::forParagraphs), DocumentParts::forParagraphs);
}
