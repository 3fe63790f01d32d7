/*
 * Checks the transformer that lays a note out as the text of a view and reads a note back from
 * such text. On the way out, each paragraph's identity, style and priority and its inline records
 * travel as attributes on the characters; on the way back the text is cut into paragraphs, which
 * are matched with the existing note by identifier. The optional set passed to transformFromView
 * collects the identifiers of new and changed paragraphs. The last test replaces the factory
 * shared by the whole process and has to restore it.
 */
#include "TextTransformation/SectionTransformer.h"

#include <gtest/gtest.h>
#include "Models/InlineMetadataRepresentable.h"
#include "Models/Section.h"
#include "Platform/Values/AttributedString.h"
#include "Support/TestSupport.h"
#include "Models/InlineMetadataText.h"
#include "Models/ParagraphStyle.h"
#include "TextTransformation/StyleSheets/GenericSectionStyleSheet.h"

using namespace ondrix;
using platform::AttributedString;
using platform::MutableAttributedString;
using platform::Range;

namespace {

// Wraps a record's single key and value as the attributes of one text run.
platform::Attributes attributesOf(const InlineMetadata &metadata) {
    const orvex::StringAttribute attribute = metadata.stringAttributeValue();
    return {{attribute.key(), attribute.value()}};
}

// A note of three paragraphs: a heading, a list item with a tag, a body text
// that mentions a person.
Section sampleSection() {
    Section section;
    section.setStoreIdentifier(QString("PROJECT"));
    Tag tag(QString("TAG"), "due", TagValue::withStringValue("relative-day:+2"), std::nullopt, std::nullopt);
    Person person(QString("PERSON"), "Ada", QString("CONTACT"), std::nullopt, std::nullopt);

    Paragraph heading = Paragraph::withText(AttributedString("Plans"), ParagraphStyle::heading(HeadingLevel::heading2));
    // Priorities are the positions 0, 1 and 2, as the transformer numbers paragraphs; other values
    // would not survive the round trip.
    heading.setPriority(0);
    // Run lengths have to add up to the text: 4 for "buy " and 8 for "#due(+2)". The tag is given
    // twice, as an inline run and in the paragraph's list, and both must agree for the note to
    // come back equal.
    Paragraph item = Paragraph::withText(
        AttributedString::withRuns("buy #due(+2)", {{4, {}}, {8, attributesOf(inlineMetadata(tag))}}),
        ParagraphStyle::list(ListStyle::numbered, 1));
    item.setPriority(1);
    item.setTags({tag});
    Paragraph body = Paragraph::withText(
        AttributedString::withRuns("ask @Ada", {{4, {{"NSFont", "Helvetica"}}}, {4, attributesOf(inlineMetadata(person))}}),
        ParagraphStyle());
    body.setPriority(2);
    body.setPeople({person});
    section.setParagraphs({heading, item, body});
    return section;
}

// Ignores the note and writes a fixed word, which shows that this transformer was the one used.
class StubTransformer final : public SectionTransformer {
public:
    Section transformFromView(const AttributedString &, const Section &existingSection, QSet<QString> *) override {
        return existingSection;
    }
    void transformToView(const Section &, MutableAttributedString &view, const QSet<QString> *) override {
        view.setAttributedString(AttributedString("stub"));
    }
};

} // namespace

TEST(SectionTransformerTests, ViewTextCarriesEachParagraphWithItsIdentityAndStyle) {
    const Section section = sampleSection();
    // The old text has to disappear: the transformer replaces the content and does not append to
    // it.
    MutableAttributedString view(QStringLiteral("old text"));
    PlainTextSectionTransformer().transformToView(section, view, nullptr);
    EXPECT_EQ(view.string(), "Plans\nbuy #due(+2)\nask @Ada");
    const QList<Paragraph> &paragraphs = section.paragraphs();
    EXPECT_EQ(paragraphIdentifier(view, 0), paragraphs.at(0).identifier());
    EXPECT_EQ(paragraphIdentifier(view, 5), paragraphs.at(0).identifier()) << "the terminator belongs to the paragraph";
    // "Plans" takes 0 to 4 and its line break 5, so the second paragraph starts at 6. Its tag
    // covers 10 to 17, which holds the 11 below; the third paragraph starts at 19, which puts 20
    // inside it.
    EXPECT_EQ(paragraphIdentifier(view, 6), paragraphs.at(1).identifier());
    EXPECT_EQ(inlineMetadata(view, InlineMetadata::AttributeKey::paragraphPriority, 20), InlineMetadata::paragraphPriority(2));
    EXPECT_EQ(view.attribute("heading", 0), QVariant::fromValue(qint64(2)));
    EXPECT_EQ(inlineMetadata(view, InlineMetadata::AttributeKey::tag, 11)->tagPayload()->identifier, "TAG");
}

TEST(SectionTransformerTests, NoteComesBackUnchangedFromItsOwnViewText) {
    const Section section = sampleSection();
    PlainTextSectionTransformer transformer;
    MutableAttributedString view;
    transformer.transformToView(section, view, nullptr);
    QSet<QString> edited;
    // With the same note as the existing one, each paragraph finds its counterpart by identifier,
    // and none counts as edited.
    const Section back = transformer.transformFromView(view, section, &edited);
    EXPECT_EQ(back, section);
    EXPECT_TRUE(edited.isEmpty());
}

TEST(SectionTransformerTests, ANewNoteTakesParagraphsAndInlineRecordsFromTheText) {
    MutableAttributedString view;
    PlainTextSectionTransformer transformer;
    const Section source = sampleSection();
    transformer.transformToView(source, view, nullptr);

    // The fresh note has no paragraphs to match, so all three from the text count as edited. They
    // keep the identifiers the text carries but take the section and store identifiers of the note
    // they join.
    Section fresh;
    fresh.setStoreIdentifier(QString("OTHER"));
    QSet<QString> edited;
    const Section made = transformer.transformFromView(view, fresh, &edited);
    // An assertion that ends the test, since the lines below index into the list.
    ASSERT_EQ(made.paragraphs().size(), 3);
    EXPECT_EQ(made.identifier(), fresh.identifier());
    EXPECT_EQ(edited.size(), 3);
    const Paragraph &item = made.paragraphs().at(1);
    EXPECT_EQ(item.identifier(), source.paragraphs().at(1).identifier());
    EXPECT_EQ(item.paragraphStyle(), ParagraphStyle::list(ListStyle::numbered, 1));
    EXPECT_EQ(item.sectionIdentifier(), fresh.identifier());
    EXPECT_EQ(item.storeIdentifier(), QString("OTHER"));
    // The tag is rebuilt from the inline attribute alone, as the fresh note knows none, and its
    // parent becomes the paragraph it was found in.
    ASSERT_EQ(item.tags().size(), 1);
    EXPECT_EQ(item.tags().at(0).identifier(), "TAG");
    EXPECT_EQ(item.tags().at(0).name(), "due");
    EXPECT_EQ(item.tags().at(0).parentIdentifier(), item.identifier());
    ASSERT_EQ(made.paragraphs().at(2).people().size(), 1);
    EXPECT_EQ(made.paragraphs().at(2).people().at(0).contactIdentifier(), QString("CONTACT"));
    // Attributes that only carry a paragraph's identity through the view are taken off the content
    // again, while the font set on the text stays.
    EXPECT_FALSE(made.paragraphs().at(2).contentText().attribute("paragraphIdentifier", 0).isValid());
    EXPECT_EQ(made.paragraphs().at(2).contentText().attribute("NSFont", 0), QVariant("Helvetica"));
}

TEST(SectionTransformerTests, EditedAndRepeatedParagraphs) {
    const Section section = sampleSection();
    PlainTextSectionTransformer transformer;
    MutableAttributedString view;
    transformer.transformToView(section, view, nullptr);
    // Edit the first paragraph and paste a copy of it, identity included.
    view.replaceCharacters(Range(0, 5), QStringLiteral("Goals"));
    // The body had no line break at its end; without this one the pasted text would join it and
    // not form a fourth paragraph.
    view.append(AttributedString("\n"));
    view.append(view.attributedSubstring(Range(0, 5)));

    QSet<QString> edited;
    const Section back = transformer.transformFromView(view, section, &edited);
    ASSERT_EQ(back.paragraphs().size(), 4);
    const QString first = section.paragraphs().at(0).identifier();
    EXPECT_EQ(back.paragraphs().at(0).identifier(), first);
    EXPECT_NE(back.paragraphs().at(3).identifier(), first) << "a repeated identifier gets a fresh one";
    // The list item and the body were not touched and must not be reported, although a line break
    // now follows the body.
    EXPECT_EQ(edited, (QSet<QString>{first, back.paragraphs().at(3).identifier()}));
    // Priority is counted anew by position; the copy does not keep the 0 of its source.
    EXPECT_EQ(back.paragraphs().at(3).priority(), 3);
}

TEST(SectionTransformerTests, EmptyTextGivesNoParagraphs) {
    // Paragraphs come from the text alone, so the three of the existing note are dropped. The set
    // of edited identifiers may be null.
    const Section back = PlainTextSectionTransformer().transformFromView(AttributedString(), sampleSection(), nullptr);
    EXPECT_TRUE(back.paragraphs().isEmpty());
}

TEST(SectionTransformerTests, TheGenericTransformerCanBeReplaced) {
    const auto styleSheet = std::make_shared<GenericSectionStyleSheet>();
    EXPECT_NE(dynamic_cast<PlainTextSectionTransformer *>(SectionTransformer::makeGeneric(styleSheet).get()), nullptr);
    std::shared_ptr<GenericSectionStyleSheet> received;
    // The factory is shared by the process and this lambda refers to a local variable, so it must
    // be removed before the test returns. The checks until then are EXPECTs, which let the test go
    // on to the reset.
    SectionTransformer::setGenericFactory([&](std::shared_ptr<GenericSectionStyleSheet> sheet) {
        received = sheet;
        return std::make_unique<StubTransformer>();
    });
    MutableAttributedString view;
    SectionTransformer::makeGeneric(styleSheet)->transformToView(Section(), view, nullptr);
    EXPECT_EQ(view.string(), "stub");
    EXPECT_EQ(received, styleSheet);
    // An empty function brings the plain text transformer back, as the next line confirms.
    SectionTransformer::setGenericFactory({});
    EXPECT_NE(dynamic_cast<PlainTextSectionTransformer *>(SectionTransformer::makeGeneric(styleSheet).get()), nullptr);
}
