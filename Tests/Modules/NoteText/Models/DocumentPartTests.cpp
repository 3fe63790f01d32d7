#include "Models/DocumentPart.h"

#include <QRegularExpression>
#include <cmath>
#include <gtest/gtest.h>
#include "Models/Section.h"
#include "OrvexFoundation/Merging/ListMerge.h"
#include "OrvexFoundation/Merging/Obsoletable.h"
#include "Support/TestSupport.h"

using namespace ondrix;

static_assert(DocumentPart<Section> && DocumentPart<Paragraph> && DocumentPart<Tag> && DocumentPart<Person> &&
              DocumentPart<Attachment>);
static_assert(orvex::ListMergeable<Paragraph> && orvex::ListMergeable<Tag> && orvex::ListMergeable<Person> &&
              orvex::ListMergeable<Attachment>);
static_assert(orvex::Obsoletable<Section> && orvex::Mergable<Section>);
static_assert(orvex::Prioritizable<Section> && orvex::Prioritizable<Paragraph>);

TEST(DocumentPartTests, NewIdentifiersAreUpperCaseUUIDTexts) {
    const QRegularExpression form(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    QSet<QString> seen;
    for (int i = 0; i < 100; ++i) {
        const QString identifier = newRecordIdentifier();
        EXPECT_TRUE(form.match(identifier).hasMatch()) << identifier.toStdString();
        seen.insert(identifier);
    }
    EXPECT_EQ(seen.size(), 100);
}

TEST(DocumentPartTests, TextListsAreQuotedAndEscaped) {
    EXPECT_EQ(describedTextList({}), "[]");
    EXPECT_EQ(describedTextList({"a", "b"}), "[\"a\", \"b\"]");
    EXPECT_EQ(describedTextList({"say \"hi\"", "back\\slash"}), "[\"say \\\"hi\\\"\", \"back\\\\slash\"]");
}

TEST(DocumentPartTests, RecordsWithNaNPrioritiesEqualTheirCopies) {
    Paragraph paragraph;
    paragraph.setPriority(std::nanf(""));
    Section section;
    section.setPriority(std::nanf(""));
    section.setParagraphs({paragraph});
    const Section copy = Section::withPropertyDictionary(section.propertyDictionary());
    EXPECT_FALSE(copy.sharesStorage(section));
    EXPECT_EQ(copy, section);
    EXPECT_FALSE(copy < section);
    EXPECT_FALSE(section < copy);
}
