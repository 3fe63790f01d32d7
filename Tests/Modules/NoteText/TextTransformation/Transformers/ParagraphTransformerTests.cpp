/*
 * Tests the whole pipeline that turns a stored paragraph into editor text and back. Recording
 * transformers reveal the calling order, hand-made texts show how style, identity and children are
 * read, and a generated series checks that nothing is lost on the round trip. The paragraph's
 * identifier and priority travel as metadata on the characters, which is why the tests look at
 * single indexes of the view.
 */
#include <gtest/gtest.h>
#include <random>
#include "Models/Paragraph.h"
#include "Platform/Text/StringUtilities.h"
#include "Support/TestSupport.h"
#include "Modules/NoteText/TextTransformation/ParagraphGenerator.h"
#include "Modules/NoteText/TextTransformation/TransformerTestSupport.h"
#include "TextTransformation/Transformers/ParagraphTransformer.h"

using namespace ondrix;
using namespace transformertest;
using platform::AttributedString;
using platform::MutableAttributedString;
using platform::Range;
using Key = InlineMetadata::AttributeKey;

namespace {

ParagraphTransformer defaultPipeline() {
    // One sheet serves both the pipeline and its transformers, so they agree on symbols and
    // attribute keys.
    const auto sheet = genericSheet();
    return ParagraphTransformer(sheet, ParagraphTransformer::defaultAttributeTransformers(sheet));
}

// Records the order in which a pass calls it.
class Recorder : public ParagraphAttributeTransformer {
public:
    // The list belongs to the test and is shared by its recorders through the pointer, so it must
    // outlive them.
    Recorder(QString name, QStringList *calls)
        : ParagraphAttributeTransformer(genericSheet()), m_name(std::move(name)), m_calls(calls) {}
    void transformToView(MutableAttributedString &, const ParagraphStyle &, std::span<const Paragraph>) override {
        m_calls->append("to " + m_name);
    }
    void transformFromView(MutableAttributedString &, ParagraphStyle &) override { m_calls->append("from " + m_name); }

private:
    QString m_name;
    QStringList *m_calls;
};

} // namespace

TEST(ParagraphTransformerTests, ABodyParagraphGoesToTheEditorWithItsIdentityAndComesBack) {
    ParagraphTransformer pipeline = defaultPipeline();
    Paragraph paragraph = Paragraph::withText(AttributedString("hello"), ParagraphStyle::body(0));
    paragraph.setIdentifier("P1");
    paragraph.setPriority(2.5f);
    const MutableAttributedString view = pipeline.transformToView(paragraph, {});
    // Checks each character of "hello", since identity must be readable from any part of the
    // paragraph.
    for (qsizetype index = 0; index < 5; ++index) {
        EXPECT_EQ(inlineMetadata(view, Key::paragraphIdentifier, index), InlineMetadata::paragraphIdentifier("P1"));
        EXPECT_EQ(inlineMetadata(view, Key::paragraphPriority, index), InlineMetadata::paragraphPriority(2.5f));
    }
    const Paragraph back = pipeline.transformFromView(view);
    EXPECT_EQ(back, paragraph);
}

TEST(ParagraphTransformerTests, TextWithoutIdentityGetsANewIdentifier) {
    ParagraphTransformer pipeline = defaultPipeline();
    const Paragraph paragraph = pipeline.transformFromView(AttributedString("plain"));
    // A UUID written with hyphens but without braces has 36 characters; the next check asks for
    // upper case.
    EXPECT_EQ(paragraph.identifier().size(), 36);
    EXPECT_EQ(paragraph.identifier(), paragraph.identifier().toUpper());
    EXPECT_EQ(paragraph.contentText().string(), "plain");
}

TEST(ParagraphTransformerTests, TheFirstParagraphStyleInTextOrderDecides) {
    ParagraphTransformer pipeline = defaultPipeline();
    MutableAttributedString text("abc");
    const orvex::StringAttribute heading = ParagraphStyle::heading(HeadingLevel::heading2).stringAttributeValue();
    const orvex::StringAttribute body = ParagraphStyle::body(1).stringAttributeValue();
    // The heading covers one character and the body style two, so position decides here, not the
    // length covered.
    text.addAttribute(heading.key(), heading.value(), Range(0, 1));
    text.addAttribute(body.key(), body.value(), Range(1, 2));
    EXPECT_EQ(pipeline.transformFromView(text).paragraphStyle(), ParagraphStyle::heading(HeadingLevel::heading2));
}

TEST(ParagraphTransformerTests, ChildrenAreExtractedFromTheText) {
    CalendarManagerReminder reminder;
    // The reminder stands first in the text but is expected last among the tags, after "first" and
    // "second", under its own identifier R.
    MutableAttributedString text(withMetadata("reminder", InlineMetadata::reminder(reminder, "R")));
    text.append(AttributedString(" "));
    text.append(withMetadata("first", InlineMetadata::tag("first", std::nullopt, "T1")));
    text.append(AttributedString(" "));
    text.append(withMetadata("second", InlineMetadata::tag("second", std::nullopt, "T2")));
    const QList<Tag> tags = ParagraphTransformer::extractTags(text);
    ASSERT_EQ(tags.size(), 3);
    EXPECT_EQ(tags.at(0).name(), "first");
    EXPECT_FALSE(tags.at(0).value());
    EXPECT_EQ(tags.at(1).name(), "second");
    EXPECT_EQ(tags.at(2).name(), "reminder");
    EXPECT_EQ(tags.at(2).identifier(), "R");

    const InlineMetadata::AttachmentInfo info("A", "B", "n.png", QString("image/png"), Attachment::DisplayStyle::thumbnail,
                                              Attachment::DisplaySize::small, false, QString("orig.png"), 42);
    const QList<Attachment> attachments = ParagraphTransformer::extractAttachments(withMetadata(" ", InlineMetadata::attachment(info)));
    ASSERT_EQ(attachments.size(), 1);
    // The metadata says small, yet the extracted attachment is large. Display style, MIME type,
    // original filename and file size do come through as given.
    EXPECT_EQ(attachments.first().displaySize(), Attachment::DisplaySize::large);
    EXPECT_TRUE(attachments.first().canBeFullSize());
    EXPECT_EQ(attachments.first().displayStyle(), Attachment::DisplayStyle::thumbnail);
    EXPECT_EQ(attachments.first().mimeType(), QString("image/png"));
    EXPECT_EQ(attachments.first().originalFilename(), QString("orig.png"));
    EXPECT_EQ(attachments.first().fileSize(), 42u);
}

TEST(ParagraphTransformerTests, TowardsTheEditorRunsTheListBackwardsAndBackForwards) {
    // Declared before the pipeline, so it is still alive when the recorders holding its address
    // are destroyed.
    QStringList calls;
    ParagraphTransformer pipeline(genericSheet(), {std::make_shared<Recorder>("first", &calls),
                                                   std::make_shared<Recorder>("last", &calls)});
    const MutableAttributedString view = pipeline.transformToView(Paragraph::withText(AttributedString("x"), {}), {});
    (void)pipeline.transformFromView(view);
    // The reversed order lets each step undo its counterpart: the transformer that ran last
    // towards the editor is the first to run on the way back.
    EXPECT_EQ(calls, (QStringList{"to last", "to first", "from first", "from last"}));
    // Pins the number of default transformers, so adding or removing one has to be matched here.
    EXPECT_EQ(ParagraphTransformer::defaultAttributeTransformers(genericSheet()).size(), 19);
}

TEST(ParagraphTransformerTests, ListMarkersBelongToTheParagraph) {
    ParagraphTransformer pipeline = defaultPipeline();
    Paragraph item = Paragraph::withText(AttributedString("item"), ParagraphStyle::list(ListStyle::bulleted, 0));
    item.setIdentifier("ITEM");
    const MutableAttributedString view = pipeline.transformToView(item, {});
    // The view gains an en dash and a tab that the stored text does not have.
    EXPECT_EQ(view.string(), "\u2013\titem");
    // Index 0 is the dash itself, so the marker has to carry the paragraph's identifier along with
    // the text.
    EXPECT_EQ(inlineMetadata(view, Key::paragraphIdentifier, 0), InlineMetadata::paragraphIdentifier("ITEM"));
}

// The property: any paragraph whose children agree with its text comes back
// equal from the editor, whatever its style, tokens, links, reminders,
// widgets and inline styles.
TEST(ParagraphRoundTripTests, GeneratedParagraphsComeBackEqual) {
    ParagraphGenerator generator(20261214);
    QList<Paragraph> note;
    for (int index = 0; index < 400; ++index) {
        // The generator is handed the paragraphs made so far, so each new one can depend on those
        // before it.
        const Paragraph generated = generator.next(note);
        note.append(generated);
        // A new pipeline for each paragraph keeps state from an earlier pass from hiding or
        // causing a difference.
        ParagraphTransformer pipeline = defaultPipeline();
        // The note already ends with the paragraph under test, so the span stops one short and
        // passes only its predecessors; at index 0 it is empty.
        const MutableAttributedString view =
            pipeline.transformToView(generated, std::span<const Paragraph>(note.constData(), note.size() - 1));
        const Paragraph back = pipeline.transformFromView(view);
        // EXPECT_EQ does not stop the loop, so one run reports all the paragraphs that differ,
        // each with its view and both states.
        EXPECT_EQ(back, generated) << "paragraph " << index << "\n view: " << view.description().toStdString()
                                   << "\n before: " << generated.debugDescription().toStdString()
                                   << "\n after: " << back.debugDescription().toStdString();
    }
}
