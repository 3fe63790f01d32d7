/*
 * Sends paragraphs to editor text and back through the paragraph transformer and checks that
 * nothing is lost on the way. The first tests pin single rules: identity metadata, the choice of
 * paragraph style, the extraction of children, the order of the attribute transformers and list
 * markers. The last one feeds seeded random paragraphs through the same two calls and compares
 * each result with its source. Tags, people and attachments are derived from the text by the
 * static extract functions, so a test paragraph must set its children the same way to compare
 * equal.
 */
#include <gtest/gtest.h>
#include <random>
#include "Models/Paragraph.h"
#include "Platform/Text/StringUtilities.h"
#include "Support/TestSupport.h"
#include "Modules/Foundation/TextTransformation/TransformerTestSupport.h"
#include "TextTransformation/Transformers/ParagraphTransformer.h"

using namespace ondrix;
using namespace transformertest;
using platform::AttributedString;
using platform::MutableAttributedString;
using platform::Range;
using Key = InlineMetadata::AttributeKey;

namespace {

// The pipeline and its attribute transformers get one and the same sheet, so both sides of the
// round trip work from equal settings.
ParagraphTransformer defaultPipeline() {
    const auto sheet = genericSheet();
    return ParagraphTransformer(sheet, ParagraphTransformer::defaultAttributeTransformers(sheet));
}

// Records the order in which a pass calls it.
class Recorder : public ParagraphAttributeTransformer {
public:
    // The list of calls is borrowed, not owned. Several recorders write to the same one, which is
    // what makes their relative order visible, and it must outlive the pipeline that holds them.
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
    // 2.5 has an exact binary form, so the comparisons below need no tolerance.
    paragraph.setPriority(2.5f);
    const MutableAttributedString view = pipeline.transformToView(paragraph, {});
    // "hello" has five characters, and each of them is checked, because metadata that sat on the
    // first one alone would be lost when the editor's text is cut.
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
    // 36 characters is the length of a UUID written without braces: 32 hexadecimal digits and four
    // hyphens.
    EXPECT_EQ(paragraph.identifier().size(), 36);
    // A string that equals its own upper-case form holds no lower-case letter, whatever random
    // digits were drawn.
    EXPECT_EQ(paragraph.identifier(), paragraph.identifier().toUpper());
    EXPECT_EQ(paragraph.contentText().string(), "plain");
}

TEST(ParagraphTransformerTests, TheFirstParagraphStyleInTextOrderDecides) {
    ParagraphTransformer pipeline = defaultPipeline();
    MutableAttributedString text("abc");
    const orvex::StringAttribute heading = ParagraphStyle::heading(HeadingLevel::heading2).stringAttributeValue();
    const orvex::StringAttribute body = ParagraphStyle::body(1).stringAttributeValue();
    text.addAttribute(heading.key(), heading.value(), Range(0, 1));
    // The second number of a range is a length, so the body style covers "b" and "c" while the
    // heading covers just "a". The heading still wins, which shows that position decides and not
    // the number of characters covered.
    text.addAttribute(body.key(), body.value(), Range(1, 2));
    EXPECT_EQ(pipeline.transformFromView(text).paragraphStyle(), ParagraphStyle::heading(HeadingLevel::heading2));
}

TEST(ParagraphTransformerTests, ChildrenAreExtractedFromTheText) {
    CalendarManagerReminder reminder;
    MutableAttributedString text(withMetadata("reminder", InlineMetadata::reminder(reminder, "R")));
    text.append(AttributedString(" "));
    text.append(withMetadata("first", InlineMetadata::tag("first", std::nullopt, "T1")));
    text.append(AttributedString(" "));
    text.append(withMetadata("second", InlineMetadata::tag("second", std::nullopt, "T2")));
    // The text reads "reminder first second". The reminder stands first there but comes last in
    // the result, after the two plain tags, so the list does not follow text order across the two
    // kinds.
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
    // The info was built with the small size and a false flag, yet the attachment reports large
    // and can be full size. Code that compares a paragraph with its text must therefore take its
    // attachments from extractAttachments and not build them from the info by hand.
    EXPECT_EQ(attachments.first().displaySize(), Attachment::DisplaySize::large);
    EXPECT_TRUE(attachments.first().canBeFullSize());
    EXPECT_EQ(attachments.first().displayStyle(), Attachment::DisplayStyle::thumbnail);
    EXPECT_EQ(attachments.first().mimeType(), QString("image/png"));
    EXPECT_EQ(attachments.first().originalFilename(), QString("orig.png"));
    EXPECT_EQ(attachments.first().fileSize(), 42u);
}

TEST(ParagraphTransformerTests, TowardsTheEditorRunsTheListBackwardsAndBackForwards) {
    QStringList calls;
    // Both recorders append to one list, and their names give their places in the transformer
    // list.
    ParagraphTransformer pipeline(genericSheet(), {std::make_shared<Recorder>("first", &calls),
                                                   std::make_shared<Recorder>("last", &calls)});
    const MutableAttributedString view = pipeline.transformToView(Paragraph::withText(AttributedString("x"), {}), {});
    (void)pipeline.transformFromView(view);
    // The transformer that touches the view last is the first to read it back. Each one thus meets
    // the text as it left it, before the ones that ran earlier undo their own part.
    EXPECT_EQ(calls, (QStringList{"to last", "to first", "from first", "from last"}));
    EXPECT_EQ(ParagraphTransformer::defaultAttributeTransformers(genericSheet()).size(), 19);
}

TEST(ParagraphTransformerTests, ListMarkersBelongToTheParagraph) {
    ParagraphTransformer pipeline = defaultPipeline();
    Paragraph item = Paragraph::withText(AttributedString("item"), ParagraphStyle::list(ListStyle::bulleted, 0));
    item.setIdentifier("ITEM");
    const MutableAttributedString view = pipeline.transformToView(item, {});
    // The stored text is "item" alone. The dash and the tab are put in front for the editor, so
    // the view is two characters longer than the paragraph.
    EXPECT_EQ(view.string(), "\u2013\titem");
    // Index 0 is the dash, not the stored text. Were the marker without the identifier, the start
    // of the line would not belong to the paragraph it introduces.
    EXPECT_EQ(inlineMetadata(view, Key::paragraphIdentifier, 0), InlineMetadata::paragraphIdentifier("ITEM"));
}

// The property: any paragraph whose children agree with its text comes back
// equal from the editor, whatever its style, tokens, links, reminders,
// widgets and inline styles.
namespace {

// Builds random but consistent paragraphs. One counter numbers the paragraphs and the children
// inside them, so no identifier occurs twice within one generator, even across different kinds.
class ParagraphGenerator {
public:
    // The seed alone sets the sequence, so a failure at a given index comes up again on the next
    // run with the same standard library.
    explicit ParagraphGenerator(unsigned seed) : m_random(seed) {}

    Paragraph next(const QList<Paragraph> &preceding) {
        // The text opens with a word from a list without empty entries, so a generated paragraph
        // is never empty and never begins with a token.
        MutableAttributedString text(word());
        const int runs = pick(0, 5);
        for (int run = 0; run < runs; ++run) {
            text.append(AttributedString(" "));
            MutableAttributedString added(fragment());
            // Styles cover whole runs: a token, a picture or a reminder is
            // one thing on screen and cannot be half bold.
            if (pick(0, 3) == 0 && !added.isEmpty())
                added.addAttribute(rawValue(InlineStyles::allKeys().at(pick(1, 7))), true, added.wholeRange());
            text.append(added);
        }
        // A star is always stored at its paragraph's end.
        if (pick(0, 5) == 0) {
            // This happens for one paragraph in six on average. The star goes in after the loop so
            // that no later run can follow it.
            text.append(AttributedString(" "));
            text.append(withMetadata("star", InlineMetadata::tag("star", std::nullopt, identifier())));
        }
        // The paragraph is made from the finished text, the star included. The three extract calls
        // below read that same text, so the children match it.
        Paragraph paragraph = Paragraph::withText(text, style(preceding));
        paragraph.setIdentifier(QString("P%1").arg(m_counter++));
        // Dividing by 8 gives steps of an eighth, from 0 to 125, which a float holds exactly: a
        // pick of 3 becomes 0.375. Tenths would bring in rounding that has nothing to do with the
        // transformer.
        paragraph.setPriority(float(pick(0, 1000)) / 8.0f);
        // The children have to come from the extract functions, since the way back derives them
        // from the text as well. A list in another order, or with an attachment size of its own,
        // would make the comparison fail although the text survived.
        paragraph.setTags(ParagraphTransformer::extractTags(text));
        paragraph.setPeople(ParagraphTransformer::extractPeople(text));
        paragraph.setAttachments(ParagraphTransformer::extractAttachments(text));
        return paragraph;
    }

private:
    // Both ends are included, so pick(0, 1) serves as a coin toss and a list index needs size
    // minus one. The low end must not exceed the high one. The standard leaves the distribution's
    // algorithm open, so another standard library may draw other paragraphs from the same seed.
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }

    QString word() {
        static const QStringList words{"plain", "words", "Note", "text", "x", "Zeta", "42", "end.", "a,b"};
        return words.at(pick(0, int(words.size()) - 1));
    }

    QString identifier() { return QString("ID%1").arg(m_counter++); }

    AttributedString fragment() {
        // Nine numbers are drawn for fewer kinds: 2 and 3 both give an attachment, and 7 and 8
        // both fall to the default, a plain word.
        switch (pick(0, 8)) {
        case 0: {
            static const QStringList values{"", "red", "blue", "2.5", "7"};
            const QString value = values.at(pick(0, int(values.size()) - 1));
            const std::optional<TagValue> tagValue = TagValue::withStringValue(value);
            const QString name = QString("tag%1").arg(pick(0, 9));
            // The shown text and the metadata both use the parsed value's own string and not the
            // raw one, because the two must agree for the tag to read back equal. If "red" is kept
            // as it is, tag 3 shows as "tag3(red)".
            const std::optional<QString> canonical = tagValue ? std::optional<QString>(tagValue->stringValue()) : std::nullopt;
            const QString shown = canonical ? name + "(" + *canonical + ")" : name;
            return withMetadata(shown, InlineMetadata::tag(name, canonical, identifier()));
        }
        case 1: {
            const QString alias = QString("person_%1").arg(pick(0, 9));
            // The order in which arguments are evaluated is left to the compiler. It does not
            // matter here, as identifier() moves only the counter and pick() only the random
            // engine. Two picks in one call would make the sequence depend on the compiler.
            return withMetadata(alias, InlineMetadata::person(alias, identifier(),
                                                               pick(0, 1) ? std::optional<QString>("C") : std::nullopt));
        }
        case 2:
        case 3: {
            // The index runs from 0 to 3, so the list of display styles must keep at least four
            // entries.
            const auto style = Attachment::allDisplayStyles().at(pick(0, 3));
            const InlineMetadata::AttachmentInfo info(identifier(), "BLOB", "file.pdf", QString("application/pdf"), style,
                                                      Attachment::DisplaySize::medium, pick(0, 1), std::nullopt, 10);
            // An inline attachment is stored under its file name, while the other styles have a
            // single space as placeholder. The text must fit the style, or it would not come back
            // as it was.
            return withMetadata(style == Attachment::DisplayStyle::inline_ ? "file.pdf" : " ",
                                InlineMetadata::attachment(info));
        }
        case 4:
            // The label differs from the address, so a transformer that rebuilt the text from the
            // link would be noticed.
            return withMetadata("the label", InlineMetadata::link("https://example.com/page?q=1"));
        case 5: {
            CalendarManagerReminder reminder;
            reminder.setTitle("Call");
            return withMetadata("reminder", InlineMetadata::reminder(reminder, identifier()));
        }
        case 6:
            return withMetadata(" ", InlineMetadata::horizontalRule(identifier()));
        default:
            return AttributedString(word());
        }
    }

    ParagraphStyle style(const QList<Paragraph> &) {
        // The level is drawn before the kind is known, so a heading uses up a number too, although
        // it has no level. Moving the draw into the cases would change each paragraph generated
        // after it.
        const quint64 level = quint64(pick(0, 3));
        // 5 and 6 have no case of their own, so body text comes up about twice as often as any
        // other kind.
        switch (pick(0, 6)) {
        case 0: return ParagraphStyle::heading(HeadingLevel(pick(1, 6)));
        case 1: return ParagraphStyle::list(ListStyle::bulleted, level);
        case 2: return ParagraphStyle::list(ListStyle::numbered, level);
        case 3: return ParagraphStyle::checklist(level, pick(0, 1));
        case 4: return ParagraphStyle::preformatted(PreformattedContentType::text, level);
        default: return ParagraphStyle::body(level);
        }
    }

    std::mt19937 m_random;
    int m_counter = 0;
};

} // namespace

TEST(ParagraphRoundTripTests, GeneratedParagraphsComeBackEqual) {
    ParagraphGenerator generator(20261214);
    QList<Paragraph> note;
    for (int index = 0; index < 400; ++index) {
        const Paragraph generated = generator.next(note);
        // The paragraph is appended before the span is taken, because appending may move the
        // list's storage. The span then stops one short of the end and holds only the paragraphs
        // before this one.
        note.append(generated);
        // A new pipeline for each paragraph keeps anything a transformer might remember from
        // reaching the next one.
        ParagraphTransformer pipeline = defaultPipeline();
        const MutableAttributedString view =
            pipeline.transformToView(generated, std::span<const Paragraph>(note.constData(), note.size() - 1));
        const Paragraph back = pipeline.transformFromView(view);
        EXPECT_EQ(back, generated) << "paragraph " << index << "\n view: " << view.description().toStdString()
                                   << "\n before: " << generated.debugDescription().toStdString()
                                   << "\n after: " << back.debugDescription().toStdString();
    }
}
