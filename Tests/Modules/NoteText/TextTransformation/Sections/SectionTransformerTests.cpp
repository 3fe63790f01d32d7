/*
 * Exercises the conversion between a note's paragraphs and the attributed text that shows them, in
 * both directions. Small helpers build notes and views, and identifiers stored as text metadata
 * tie a stretch of view text to its paragraph. Towards the view, an optional set names the
 * paragraphs to rebuild, and a probe attribute laid down beforehand shows which text survived. On
 * the way back the same kind of set says which paragraphs were edited, and the transformer may add
 * to it. Flags such as an added newline reach the transformer through a context set before the
 * read.
 */
#include <gtest/gtest.h>
#include "Models/Section.h"
#include "OrvexFoundation/Core/AttributeCorrespondence.h"
#include "Modules/NoteText/TextTransformation/ParagraphGenerator.h"
#include "Modules/NoteText/TextTransformation/TransformerTestSupport.h"
#include "Platform/Text/StringUtilities.h"
#include "TextTransformation/Sections/SectionTransformer.h"
#include "TextTransformation/Transformers/ParagraphTransformer.h"
#include "TextTransformation/Tokens/TextToken.h"
#include "TextTransformation/Widgets/ParagraphClusterWidgetTransformer.h"
#include "TextTransformation/Widgets/TextViewWidgetModel.h"
#include "Tables/TableWidgetModel.h"

using namespace ondrix;
using namespace transformertest;
using platform::AttributedString;
using platform::MutableAttributedString;
using platform::Range;
using Key = InlineMetadata::AttributeKey;

namespace {

// An attribute of the tests' own. The transformer does not put it on text it builds, so finding it
// after a refresh means that the text was kept.
const QString probe = QStringLiteral("probe");

// The priority given here lasts only for paragraphs used on their own, since noteOf() numbers its
// list again.
Paragraph paragraph(const QString &identifier, const QString &text, const ParagraphStyle &style = ParagraphStyle(),
                    float priority = 0) {
    Paragraph made = Paragraph::withText(AttributedString(text), style);
    made.setIdentifier(identifier);
    made.setPriority(priority);
    return made;
}

// Takes the list by value, so renumbering leaves the caller's paragraphs as they were. Priorities
// become 0, 1, 2 and so on in list order, which is the numbering a read back has to reproduce for
// the notes to compare equal.
Section noteOf(QList<Paragraph> paragraphs) {
    for (qsizetype index = 0; index < paragraphs.size(); ++index)
        paragraphs[index].setPriority(float(index));
    Section section;
    section.setTitle("Kept title");
    section.setParagraphs(paragraphs);
    return section;
}

// One view paragraph per entry: its text carrying the identifier (none for
// an empty identifier), joined by line feeds.
AttributedString viewOf(const QList<std::pair<QString, QString>> &paragraphs) {
    // Entries {A, one} and {B, two} give "one\ntwo": the last paragraph has no terminator.
    MutableAttributedString view;
    for (qsizetype index = 0; index < paragraphs.size(); ++index) {
        const auto &[identifier, text] = paragraphs.at(index);
        // The line feed is part of the paragraph before the identifier is laid over it, so
        // terminators carry the identifier too. A blank paragraph that is followed by another has
        // nothing else to carry it.
        MutableAttributedString one(text + (index + 1 < paragraphs.size() ? "\n" : ""));
        if (!identifier.isEmpty())
            addInlineMetadata(one, InlineMetadata::paragraphIdentifier(identifier), one.wholeRange());
        view.append(one);
    }
    return view;
}

// Reads the identifier at the first character of each paragraph, which for a blank one is its
// terminator. A paragraph without an identifier is listed as "-", so stray text shows up in a
// comparison instead of vanishing.
QStringList identifiersOf(const AttributedString &view) {
    QStringList identifiers;
    if (view.isEmpty())
        return identifiers;
    for (const platform::ParagraphRange &range : platform::paragraphRanges(view.string()))
        identifiers.append(paragraphIdentifier(view, range.range.location).value_or("-"));
    return identifiers;
}

// The note's side of the comparison, in stored order. Comparing it with another note's list checks
// both which paragraphs there are and how they are ordered.
QStringList identifiersOf(const Section &section) {
    QStringList identifiers;
    for (const Paragraph &paragraph : section.paragraphs())
        identifiers.append(paragraph.identifier());
    return identifiers;
}

// The identifiers of the view paragraphs that still carry the probe that
// was put over the whole view before a refresh, i.e. were not rebuilt.
QStringList untouched(const AttributedString &view) {
    QStringList identifiers;
    for (const platform::ParagraphRange &range : platform::paragraphRanges(view.string())) {
        // Looks at the first character only, so a terminator added behind kept text does not make
        // the paragraph count as rebuilt. Blank paragraphs are left out altogether; a test that
        // cares about them has to look for the probe itself.
        if (range.contentRange.length > 0 && view.attribute(probe, range.range.location).isValid())
            identifiers.append(paragraphIdentifier(view, range.range.location).value_or("-"));
    }
    return identifiers;
}

// Holds one transformer for the whole of a test. Its context therefore carries over from one call
// to the next within the test, and a test that needs certain flags sets a context of its own
// before reading back.
class SectionTransformerTests : public ::testing::Test {
protected:
    SectionTransformer transformer{genericSheet()};

    // Builds the text from nothing: the view starts empty and no changed set is given, so the
    // result owes nothing to earlier text.
    MutableAttributedString shown(const Section &section) {
        MutableAttributedString view;
        transformer.transformToView(section, view, std::nullopt);
        return view;
    }
    // The probe has to go on before the transform, because it marks what was there already. It is
    // laid over the whole view again on each call, so several refreshes of one view can be judged
    // independently.
    void refresh(const Section &section, MutableAttributedString &view, const std::optional<QSet<QString>> &changed) {
        view.addAttribute(probe, true, view.wholeRange());
        transformer.transformToView(section, view, changed);
    }
};

} // namespace

TEST_F(SectionTransformerTests, EmptyNoteEmptiesTheViewAndEmptyViewGetsEveryParagraph) {
    // The view starts with text for a paragraph the empty note does not have, so this first call
    // has something to remove.
    MutableAttributedString view(viewOf({{"A", "old"}}));
    transformer.transformToView(Section(), view, std::nullopt);
    EXPECT_TRUE(view.isEmpty());

    // The changed set is empty, yet both paragraphs have to appear: the call before emptied the
    // view, and a paragraph missing from the view is built whether or not it is named.
    transformer.transformToView(noteOf({paragraph("A", "one"), paragraph("B", "two")}), view, QSet<QString>());
    EXPECT_EQ(view.string(), "one\ntwo");
    EXPECT_EQ(identifiersOf(view), QStringList({"A", "B"}));
}

// Covers the three meanings of the changed set: a set with names rebuilds those paragraphs, an
// empty set rebuilds nothing, and no set at all rebuilds everything. The last two are easily
// confused, so callers must not pass one for the other.
TEST_F(SectionTransformerTests, RefreshRebuildsOnlyWhatTheChangedSetNames) {
    const Section note = noteOf({paragraph("A", "one"), paragraph("B", "two"), paragraph("C", "three")});
    MutableAttributedString view = shown(note);

    refresh(note, view, QSet<QString>{"B"});
    EXPECT_EQ(untouched(view), QStringList({"A", "C"}));
    refresh(note, view, QSet<QString>());
    EXPECT_EQ(untouched(view), QStringList({"A", "B", "C"}));
    refresh(note, view, std::nullopt);
    EXPECT_EQ(untouched(view), QStringList());
    // After three refreshes the text is still the same; rebuilding in place must neither double
    // nor drop a terminator.
    EXPECT_EQ(view.string(), "one\ntwo\nthree");
}

TEST_F(SectionTransformerTests, BlankParagraphsKeepTheirIdentityThroughReadBackAndRefresh) {
    // Blank lines of mail and hard-wrapped text: each is its terminator
    // alone. Read back unchanged and shown again, none may be rebuilt, or
    // every edit would show the rest of the note again.
    const Section note = noteOf({paragraph("A", "one"), paragraph("B", ""), paragraph("C", "two"), paragraph("D", ""),
                                 paragraph("E", ""), paragraph("F", "three")});
    MutableAttributedString view = shown(note);
    EXPECT_EQ(view.string(), "one\n\ntwo\n\n\nthree");
    EXPECT_EQ(identifiersOf(view), QStringList({"A", "B", "C", "D", "E", "F"}));

    // Passed as a variable because reading back may add identifiers to it. Here nothing else moved
    // or was renumbered, so it must come out holding just C.
    std::optional<QSet<QString>> edited = QSet<QString>{"C"};
    const Section back = transformer.transformFromView(view, note, edited);
    EXPECT_EQ(identifiersOf(back), identifiersOf(note));
    EXPECT_EQ(*edited, QSet<QString>({"C"}));
    // Without a set the text of every paragraph is read, so the blank ones must be recognized from
    // the identifier on their terminators rather than taken over from the note.
    std::optional<QSet<QString>> everything;
    EXPECT_EQ(identifiersOf(transformer.transformFromView(view, note, everything)), identifiersOf(note));

    view.addAttribute(probe, true, view.wholeRange());
    transformer.transformToView(back, view, QSet<QString>{"C"});
    // Collects by hand what untouched() would leave out: that helper skips paragraphs without
    // content, and B, D and E are the ones of interest here.
    QStringList kept;
    for (const platform::ParagraphRange &range : platform::paragraphRanges(view.string()))
        if (view.attribute(probe, range.range.location).isValid())
            kept.append(paragraphIdentifier(view, range.range.location).value_or("-"));
    EXPECT_EQ(kept, QStringList({"A", "B", "D", "E", "F"})) << "only the named paragraph is built again";
    EXPECT_EQ(view.string(), "one\n\ntwo\n\n\nthree");
    EXPECT_EQ(identifiersOf(view), QStringList({"A", "B", "C", "D", "E", "F"}));
}

// The note decides what stays. Text without an identifier ("stray", "tail"), text with an unknown
// one ("unknown") and the second paragraph claiming A ("again") all go, although the changed set
// names nothing.
TEST_F(SectionTransformerTests, MalformedViewParagraphsAreRemovedEvenWithAnEmptyChangedSet) {
    const Section note = noteOf({paragraph("A", "one"), paragraph("B", "two")});
    MutableAttributedString view(
        viewOf({{"", "stray"}, {"A", "one"}, {"X", "unknown"}, {"A", "again"}, {"B", "two"}, {"", "tail"}}));
    transformer.transformToView(note, view, QSet<QString>());
    EXPECT_EQ(view.string(), "one\ntwo\n"); // the kept paragraph keeps its terminator
    EXPECT_EQ(identifiersOf(view), QStringList({"A", "B"}));
}

TEST_F(SectionTransformerTests, ReorderedParagraphsEndInNoteOrder) {
    const Section note = noteOf({paragraph("A", "one"), paragraph("B", "two"), paragraph("C", "three")});
    // The view reads "three\none\ntwo", so the paragraph that has to end up last has a terminator
    // and the one that has to move off the end has none. Putting them in order must settle the
    // terminators as well, or two lines would run together.
    MutableAttributedString view(viewOf({{"C", "three"}, {"A", "one"}, {"B", "two"}}));
    transformer.transformToView(note, view, QSet<QString>());
    EXPECT_EQ(view.string(), "one\ntwo\nthree");
    EXPECT_EQ(identifiersOf(view), QStringList({"A", "B", "C"}));
}

TEST_F(SectionTransformerTests, NewParagraphsAreInsertedWhereTheNoteHasThem) {
    // A and C are there already. The note adds one paragraph before them, one between them and one
    // after them, and since the changed set is empty they are inserted because they are missing,
    // not because they are named. D also needs a terminator behind C, which was last.
    MutableAttributedString view(viewOf({{"A", "one"}, {"C", "three"}}));
    transformer.transformToView(noteOf({paragraph("N", "new"), paragraph("A", "one"), paragraph("B", "two"),
                                        paragraph("C", "three"), paragraph("D", "four")}),
                                view, QSet<QString>());
    EXPECT_EQ(view.string(), "new\none\ntwo\nthree\nfour");
}

TEST_F(SectionTransformerTests, AKeptLastParagraphGetsATerminatorWhenParagraphsFollowIt) {
    MutableAttributedString view = shown(noteOf({paragraph("A", "one")}));
    // Only B is named. A was shown as the last paragraph, "one" without a line feed, so it has to
    // gain one before B can follow. The probe on its text must survive, which shows that the
    // terminator was added without building A again.
    refresh(noteOf({paragraph("A", "one"), paragraph("B", "two")}), view, QSet<QString>{"B"});
    EXPECT_EQ(view.string(), "one\ntwo");
    EXPECT_EQ(identifiersOf(view), QStringList({"A", "B"}));
    EXPECT_EQ(untouched(view), QStringList({"A"}));
}

// A paragraph's own ending, carriage return or paragraph separator, is replaced by a line feed and
// not followed by a second one. The line separator U+2028 does not end a paragraph, so it stays in
// the text and C gets its line feed after it. The last paragraph's ending is converted too, which
// is why the result ends in "\n" with nothing behind it.
TEST_F(SectionTransformerTests, ParagraphEndsBecomeOneLineFeed) {
    const Section note = noteOf({paragraph("A", "carriage\r"), paragraph("B", "separator\u2029"),
                                 paragraph("C", "line\u2028"), paragraph("D", "last\u2029")});
    EXPECT_EQ(shown(note).string(), "carriage\nseparator\nline\u2028\nlast\n");
}

// The tag stands at the very end of a list item, right before the line feed, where its attributes
// could most easily spread onto the terminator. The terminator must still carry the paragraph
// identifier, which is how the line is recognized when it is read back.
TEST_F(SectionTransformerTests, TerminatorsCarryNoTokenMarkerOrPlaceholder) {
    MutableAttributedString text("buy milk ");
    const Tag tag = Tag("T", "errand", std::nullopt, std::nullopt, std::nullopt);
    text.append(withMetadata("errand", InlineMetadata::tag("errand", std::nullopt, "T")));
    Paragraph first = Paragraph::withText(text, ParagraphStyle::list(ListStyle::bulleted, 0));
    first.setIdentifier("A");
    first.setTags(ParagraphTransformer::extractTags(text));
    const MutableAttributedString view = shown(noteOf({first, paragraph("B", "next")}));
    const qsizetype terminator = view.string().indexOf('\n');
    // Stops the test when there is no line feed: indexOf() would give -1, which is no position to
    // ask for attributes.
    ASSERT_GT(terminator, 0);
    const platform::Attributes attributes = view.attributes(terminator);
    for (const QString &key : QStringList{TextToken::attributeName(), orvex::attributedStringKey(Key::listMarker),
                               orvex::attributedStringKey(Key::insertionPointPlaceholder)})
        EXPECT_FALSE(attributes.contains(key)) << key;
    EXPECT_EQ(paragraphIdentifier(view, terminator), "A");
}

// One changed paragraph can force its neighbours to be rebuilt. With X named, the attachments
// touching it go too: P3 and P2 before it and P5 after it, but not P0, which B1 separates from
// them. Below, the numbered items N6 and N8 are rebuilt while the bullet L7 between them is kept,
// and the body paragraph B9 ends the run, so N10 stays.
TEST_F(SectionTransformerTests, RefreshRunRule) {
    // Makes a paragraph that consists of one attachment. The attachment list is extracted from the
    // text itself, so list and metadata agree, and the file identifier is derived from the
    // paragraph's to keep the attachments apart.
    const auto attached = [](const QString &identifier) {
        const InlineMetadata::AttachmentInfo info(identifier + "-file", "BLOB", "file.pdf", QString("application/pdf"),
                                                  Attachment::DisplayStyle::inline_, Attachment::DisplaySize::medium,
                                                  false, std::nullopt, 10);
        const AttributedString text = withMetadata("file.pdf", InlineMetadata::attachment(info));
        Paragraph made = Paragraph::withText(text, ParagraphStyle());
        made.setIdentifier(identifier);
        made.setAttachments(ParagraphTransformer::extractAttachments(text));
        return made;
    };
    const Section note = noteOf({
        attached("P0"), paragraph("B1", "body"), attached("P2"), attached("P3"), paragraph("X", "changed"),
        attached("P5"), paragraph("N6", "numbered", ParagraphStyle::list(ListStyle::numbered, 0)),
        paragraph("L7", "bullet", ParagraphStyle::list(ListStyle::bulleted, 0)),
        paragraph("N8", "numbered", ParagraphStyle::list(ListStyle::numbered, 1)), paragraph("B9", "body"),
        paragraph("N10", "numbered", ParagraphStyle::list(ListStyle::numbered, 0)),
    });
    MutableAttributedString view = shown(note);
    refresh(note, view, QSet<QString>{"X"});
    EXPECT_EQ(untouched(view), QStringList({"P0", "B1", "L7", "B9", "N10"}));
}

// With no edited set the view wins: "typed" replaces the stored text. Title and identifier are not
// part of the view, so they have to come from the existing note.
TEST_F(SectionTransformerTests, ReadingBackWithoutAnEditedSetReadsEveryParagraph) {
    Section existing = noteOf({paragraph("A", "stored"), paragraph("B", "two")});
    existing.setTitle("Stays");
    std::optional<QSet<QString>> edited;
    const Section back = transformer.transformFromView(viewOf({{"A", "typed"}, {"B", "two"}}), existing, edited);
    // The missing set stays missing. A set created here would turn "everything was read" into a
    // list of particular paragraphs for the caller.
    EXPECT_FALSE(edited);
    EXPECT_EQ(back.title(), "Stays");
    EXPECT_EQ(back.identifier(), existing.identifier());
    ASSERT_EQ(back.paragraphs().size(), 2);
    EXPECT_EQ(back.paragraphs().at(0).contentText().string(), "typed");
    // The note that was read against stays in the context afterwards, where transformers sharing
    // that context can reach it.
    EXPECT_EQ(transformer.transformContext()->existingSection(), existing);
}

TEST_F(SectionTransformerTests, UneditedParagraphsAreTakenOverWithoutTheirSelectionMarks) {
    // The mark covers the first three characters of "stored" and is metadata only, so removing it
    // must leave the characters alone.
    MutableAttributedString marked("stored");
    addInlineMetadata(marked, InlineMetadata::selection(InlineMetadata::SelectionStatus::selected), Range(0, 3));
    Paragraph stored = paragraph("A", "");
    stored.setContentText(marked);
    const Section existing = noteOf({stored, paragraph("B", "two")});
    std::optional<QSet<QString>> edited = QSet<QString>{"B"};
    // The view text for A differs from the stored text on purpose: A is not in the edited set, so
    // whatever the view says about it must be ignored. B is in the set and is read.
    const Section back =
        transformer.transformFromView(viewOf({{"A", "view text not read"}, {"B", "retyped"}}), existing, edited);
    ASSERT_EQ(back.paragraphs().size(), 2);
    // Compares attributed text, not just characters, so a selection mark left behind would fail
    // here.
    EXPECT_EQ(back.paragraphs().at(0).contentText(), AttributedString("stored"));
    EXPECT_EQ(back.paragraphs().at(1).contentText().string(), "retyped");
    EXPECT_EQ(*edited, QSet<QString>({"B"}));
}

TEST_F(SectionTransformerTests, RepeatedIdentifiersGetNewOnesAndAreReported) {
    const Section existing = noteOf({paragraph("A", "one"), paragraph("B", "two")});
    // Read back (reported) and taken over (unreported) repeats alike: a note
    // must never hold one identifier twice, or the store keeps only one.
    for (const QSet<QString> &reported : {QSet<QString>{"A"}, QSet<QString>()}) {
        // A fresh copy for each round, because the read adds the identifiers it hands out and the
        // paragraphs whose priority moved.
        std::optional<QSet<QString>> edited = reported;
        const Section back =
            transformer.transformFromView(viewOf({{"A", "one"}, {"A", "copy"}, {"B", "two"}}), existing, edited);
        // The first paragraph holding A keeps it and the later one gets a new identifier, so the
        // original keeps its link to the stored paragraph.
        const QStringList identifiers = identifiersOf(back);
        ASSERT_EQ(identifiers.size(), 3);
        EXPECT_EQ(identifiers.at(0), "A");
        EXPECT_NE(identifiers.at(1), "A");
        // New identifiers must be in upper case; text equal to its own upper-case form has no
        // lower-case letters.
        EXPECT_EQ(identifiers.at(1), identifiers.at(1).toUpper());
        EXPECT_EQ(back.paragraphs().at(1).contentText().string(), "copy");
        // The new identifier has to be reported even when the caller named nothing, since
        // otherwise the caller would not learn that there is a paragraph to save. B goes from
        // priority 1 to 2 because the copy now stands before it.
        EXPECT_TRUE(edited->contains(identifiers.at(1)));
        EXPECT_TRUE(edited->contains("B")); // its priority moved
    }
}

TEST_F(SectionTransformerTests, EveryLineOfALongInsertionBecomesAParagraphOfItsOwnInOrder) {
    // A pasted or shared text comes in with the identity of the paragraph at
    // the caret on every line; a paragraph shown after it keeps its own.
    auto context = std::make_shared<TransformContext>();
    // Tells the transformer that the text came from an added newline. The context is set once and
    // serves both rounds below.
    context->mutableBehaviorFlags().newlineWasAdded = true;
    transformer.setTransformContext(context);
    const Section existing = noteOf({paragraph("A", "before"), paragraph("E", "line 0"), paragraph("Z", "after")});
    for (const QSet<QString> &reported : {QSet<QString>{"E"}, QSet<QString>()}) {
        // Builds 302 lines: "before", then 300 that all claim E, then "after". From here on the
        // name stands for this list and hides the fixture's method.
        QList<std::pair<QString, QString>> shown{{"A", "before"}};
        for (int line = 0; line < 300; ++line)
            shown.append({QStringLiteral("E"), QStringLiteral("line %1").arg(line)});
        shown.append({QStringLiteral("Z"), QStringLiteral("after")});
        std::optional<QSet<QString>> edited = reported;
        const Section back = transformer.transformFromView(viewOf(shown), existing, edited);
        const QStringList identifiers = identifiersOf(back);
        ASSERT_EQ(identifiers.size(), shown.size());
        // A set drops repeats, so equal sizes prove that all 302 identifiers differ.
        EXPECT_EQ(QSet<QString>(identifiers.cbegin(), identifiers.cend()).size(), identifiers.size());
        EXPECT_EQ(identifiers.front(), "A");
        // The first of the 300 lines keeps E, and Z is still the last paragraph's own identifier,
        // so the renaming touches the lines between them.
        EXPECT_EQ(identifiers.at(1), "E");
        EXPECT_EQ(identifiers.back(), "Z");
        for (qsizetype index = 0; index < shown.size(); ++index)
            EXPECT_EQ(back.paragraphs().at(index).contentText().string(), shown.at(index).second) << index;
    }
}

// Checks which styles the two halves of a paragraph get when return is pressed. A heading stays
// with the half that has the text, the first half if neither or both do, and the other becomes
// body. Non-empty list items repeat their style, with a new checklist item unchecked. Return in an
// empty item adds no paragraph but moves the item out: level 2 becomes 1, and level 0 becomes
// body.
TEST_F(SectionTransformerTests, ReturnKeySplitRules) {
    const ParagraphStyle heading = ParagraphStyle::heading(HeadingLevel::heading2);
    const ParagraphStyle list2 = ParagraphStyle::list(ListStyle::bulleted, 2);
    const ParagraphStyle checked1 = ParagraphStyle::checklist(1, true);
    const QString placeholder = ParagraphTransformer::insertionPointPlaceholder();
    // The text before and after the caret and the styles expected from the split. The length of
    // the expected list matters too: a single style means the two view paragraphs were read back
    // as one. A line separator alone counts as empty, a space does not.
    struct Case {
        const char *name;
        ParagraphStyle style;
        QString earlier, later;
        QList<ParagraphStyle> expected; // the styles of the paragraphs left
    };
    const QList<Case> cases{
        {"end of heading", heading, "Title", "", {heading, ParagraphStyle::body(0)}},
        {"middle of heading", heading, "Ti", "tle", {heading, ParagraphStyle::body(0)}},
        {"start of heading", heading, "", "Title", {ParagraphStyle::body(0), heading}},
        {"empty heading", heading, "", "", {heading, ParagraphStyle::body(0)}},
        {"empty list item", list2, "", placeholder, {ParagraphStyle::list(ListStyle::bulleted, 1)}},
        {"empty item at level 0", ParagraphStyle::checklist(0, true), "\u2028", "", {ParagraphStyle::body(0)}},
        {"start of list item", list2, "", "item", {list2, list2}},
        {"middle of checklist item", checked1, "it", "em", {checked1, ParagraphStyle::checklist(1, false)}},
        {"spaces are content", checked1, " ", "", {checked1, ParagraphStyle::checklist(1, false)}},
        {"body", ParagraphStyle::body(3), "a", "b", {ParagraphStyle::body(3), ParagraphStyle::body(3)}},
        {"preformatted", ParagraphStyle::preformatted(PreformattedContentType::text, 1), "", "x",
         {ParagraphStyle::preformatted(PreformattedContentType::text, 1),
          ParagraphStyle::preformatted(PreformattedContentType::text, 1)}},
    };
    for (const Case &test : cases) {
        // A new context for each case, so that nothing a previous split left in the old one can
        // influence this one.
        auto context = std::make_shared<TransformContext>();
        context->mutableBehaviorFlags().newlineWasAdded = true;
        transformer.setTransformContext(context);
        const Section existing = noteOf({paragraph("E", test.earlier + test.later, test.style)});
        // The split view is put together from two separately shown paragraphs with the same
        // identifier E and the same style, joined by a line feed. That is the state right after
        // the key press, before any style has been decided.
        MutableAttributedString view;
        transformer.transformToView(noteOf({paragraph("E", test.earlier, test.style)}), view, std::nullopt);
        // Where the new paragraph is empty the editor shows its placeholder there.
        MutableAttributedString second;
        // An empty later half becomes the placeholder, so the second view has at least one
        // character and its last attributes can be read below.
        const QString later = test.later.isEmpty() ? placeholder : test.later;
        transformer.transformToView(noteOf({paragraph("E", later, test.style)}), second, std::nullopt);
        // An empty paragraph's line feed carries what the editor typed with:
        // the paragraph's identity and style.
        platform::Attributes typing = second.attributes(second.length() - 1);
        // Decorative metadata belongs to the placeholder or marker that was shown, not to the line
        // feed, so it is taken off before those attributes are reused.
        for (const QString &key : orvex::attributedStringKeys(InlineMetadata::decorativeKeys()))
            typing.remove(key);
        // If the earlier half left no text there is no character to copy attributes from, and the
        // ones gathered from the second half are used instead.
        view.append(AttributedString("\n", view.isEmpty() ? typing : view.attributes(view.length() - 1)));
        view.append(second);
        std::optional<QSet<QString>> edited = QSet<QString>{"E"};
        const Section back = transformer.transformFromView(view, existing, edited);
        // Only styles are compared, in order; a surplus or missing paragraph shows as a list of a
        // different length.
        QList<ParagraphStyle> styles;
        for (const Paragraph &kept : back.paragraphs())
            styles.append(kept.paragraphStyle());
        EXPECT_EQ(styles, test.expected) << test.name << "\n" << view.description().toStdString() << "\n" << back.debugDescription().toStdString();
    }
}

// Return at the end of a bold list item must carry on the list but not the bold: the new item
// keeps the style of the paragraph and drops that of the characters.
TEST_F(SectionTransformerTests, ANewEmptyListItemLosesTheInlineStylesOfTheTextBeforeIt) {
    auto context = std::make_shared<TransformContext>();
    context->mutableBehaviorFlags().newlineWasAdded = true;
    transformer.setTransformContext(context);
    const ParagraphStyle item = ParagraphStyle::list(ListStyle::numbered, 0);
    MutableAttributedString bold("bold item");
    bold.addAttribute(rawValue(InlineStyle::bold), true, bold.wholeRange());
    Paragraph earlier = paragraph("E", "", item);
    earlier.setContentText(bold);
    MutableAttributedString view = shown(noteOf({earlier}));
    // A range of length zero at the end makes this an insertion: a line feed and the placeholder
    // for the empty new item, which is what return leaves in the view.
    view.replaceCharacters(Range(view.length(), 0), QStringLiteral("\n") + ParagraphTransformer::insertionPointPlaceholder());
    std::optional<QSet<QString>> edited = QSet<QString>{"E"};
    const Section back = transformer.transformFromView(view, noteOf({earlier}), edited);
    ASSERT_EQ(back.paragraphs().size(), 2);
    const Paragraph &added = back.paragraphs().at(1);
    EXPECT_EQ(added.paragraphStyle(), item);
    // The new item may come back with no text at all, and then there is no character 0 to ask. An
    // empty attribute set is a valid result here, since it contains no bold either.
    const platform::Attributes attributes = added.contentText().isEmpty() ? platform::Attributes()
                                                                          : added.contentText().attributes(0);
    EXPECT_FALSE(attributes.contains(rawValue(InlineStyle::bold)));
}

TEST_F(SectionTransformerTests, FullyStyledAttributesCarryTheParagraphMetadata) {
    // Only bold goes in. The result must hold it together with the identifier and priority keys,
    // so text typed with these attributes belongs to a paragraph from the start.
    const QVariantMap styled = transformer.fullyStyledAttributes({{rawValue(InlineStyle::bold), true}});
    EXPECT_TRUE(styled.contains(rawValue(InlineStyle::bold)));
    EXPECT_TRUE(styled.contains(orvex::attributedStringKey(Key::paragraphIdentifier)));
    EXPECT_TRUE(styled.contains(orvex::attributedStringKey(Key::paragraphPriority)));

    // A picture shrinks the sample to one character; that must not read past its end.
    const InlineMetadata::AttachmentInfo picture("F", "BLOB", "photo.jpeg", QString("image/jpeg"),
                                                 Attachment::DisplayStyle::fullWidth, Attachment::DisplaySize::medium,
                                                 true, std::nullopt, 10);
    const QVariantMap partial{{orvex::attributedStringKey(Key::attachment),
                               InlineMetadata::attachment(picture).stringAttributeValue().value()}};
    EXPECT_FALSE(transformer.fullyStyledAttributes(partial).isEmpty());
    // Typing right after a star: the whole sample becomes the tag's symbol.
    const QVariantMap star{{orvex::attributedStringKey(Key::tag),
                            InlineMetadata::tag("star", std::nullopt, "S").stringAttributeValue().value()}};
    EXPECT_FALSE(transformer.fullyStyledAttributes(star).isEmpty());
}

// Normalizing must reach its end in one pass: a second pass over the result may not change the
// characters again. The two lines hold markup for bold, a tag and a list item, and they have to
// remain two paragraphs.
TEST_F(SectionTransformerTests, NormalizedTextIsStable) {
    const AttributedString once = transformer.normalized(viewOf({{"", "**bold** and #tag"}, {"", "- item"}}));
    const AttributedString twice = transformer.normalized(once);
    EXPECT_EQ(twice.string(), once.string());
    EXPECT_EQ(identifiersOf(twice).size(), 2);
}

TEST_F(SectionTransformerTests, ParagraphsOfARangeOfViewText) {
    const AttributedString view = viewOf({{"A", "one"}, {"B", "two"}, {"C", "three"}});
    // The range starts after "one\n" (4 characters) and covers 3 + 1 + 5 = 9 characters, so it
    // begins and ends on paragraph bounds.
    const QList<Paragraph> read = paragraphs(view, Range(4, 9), transformer); // "two\nthree"
    ASSERT_EQ(read.size(), 2);
    EXPECT_EQ(read.at(0).identifier(), "B");
    EXPECT_EQ(read.at(1).contentText().string(), "three");
    // Priorities count from the start of the range: C is second among the paragraphs read and gets
    // 1, although it is third in the view.
    EXPECT_EQ(read.at(1).priority(), 1);
}

namespace {

// Records the passes it is part of and the context it shares.
class RecordingCluster final : public ParagraphClusterWidgetTransformer {
public:
    RecordingCluster() : ParagraphClusterWidgetTransformer(genericSheet()) {}
    void transformToView(MutableAttributedString &) override { calls.append("to"); }
    // Notes whether a set was handed over, not what is in it; an empty set would count as "from
    // edited" as well.
    void transformFromView(MutableAttributedString &, const std::optional<QSet<QString>> &edited) override {
        calls.append(edited ? "from edited" : "from all");
    }
    // One entry per pass in call order, so comparing the list checks the number and the order of
    // the passes together.
    QStringList calls;
};

} // namespace

// Transformers handed to the constructor do not keep their own surroundings: they are switched to
// the section transformer's style sheet and context. Without that they would not see the flags and
// the existing note set for a pass.
TEST(SectionTransformerSharingTests, GivenTransformersWorkWithTheSectionTransformersSheetAndContext) {
    const auto sheet = genericSheet();
    // Created with a sheet from a separate call, so that the comparison below is about the sheet
    // handed to the section transformer.
    auto body = std::make_shared<ParagraphAttributeTransformer>(genericSheet());
    auto cluster = std::make_shared<RecordingCluster>();
    SectionTransformer transformer(sheet, SectionTransformer::AttributeTransformers{body},
                                   SectionTransformer::ClusterTransformers{cluster});
    MutableAttributedString view;
    transformer.transformToView(noteOf({paragraph("A", "one")}), view, std::nullopt);
    EXPECT_EQ(body->sectionStyleSheet(), sheet);
    EXPECT_EQ(cluster->transformContext(), transformer.transformContext());
    // The first read gets a set and the second leaves the argument out, which must reach the
    // cluster transformer as no set. Together with the transform to the view this gives the three
    // recorded calls.
    std::optional<QSet<QString>> edited = QSet<QString>{"A"};
    (void)transformer.transformFromView(view, Section(), edited);
    (void)transformer.transformFromView(view, Section());
    EXPECT_EQ(cluster->calls, QStringList({"to", "from edited", "from all"}));
    EXPECT_EQ(body->transformContext(), transformer.transformContext()); // reading back shares the caller's flags
}

// The property: a generated note comes back equal from its view text, and
// editing one paragraph's view text changes that paragraph only.
TEST(SectionRoundTripTests, GeneratedNotesComeBackEqualAndEditsStayLocal) {
    // Both seeds are fixed, so a failing round fails again on the next run. The standard leaves
    // the algorithm of uniform_int_distribution open, so another standard library may draw
    // different counts from the same seed.
    ParagraphGenerator generator(151214);
    std::mt19937 random(7);
    for (int round = 0; round < 40; ++round) {
        QList<Paragraph> paragraphs;
        const int count = std::uniform_int_distribution<int>(1, 12)(random);
        // The generator is given the paragraphs made so far each time, so the list has to grow in
        // order.
        for (int index = 0; index < count; ++index)
            paragraphs.append(generator.next(paragraphs));
        const Section note = noteOf(paragraphs);

        // A new transformer for each round, so that a failure depends on that round's note and not
        // on a context left over from earlier ones.
        SectionTransformer transformer(genericSheet());
        MutableAttributedString view;
        transformer.transformToView(note, view, std::nullopt);
        const Section back = transformer.transformFromView(view, note);
        // Compares the whole note, not just its text. Stopping at the first difference is
        // deliberate in effect: the edit below relies on the view matching the note paragraph by
        // paragraph.
        ASSERT_EQ(back, note) << "round " << round << "\n view: " << view.description().toStdString()
                              << "\n before: " << note.debugDescription().toStdString()
                              << "\n after: " << back.debugDescription().toStdString();

        // Type at the start of one paragraph and read back as the editor does.
        const qsizetype edited = std::uniform_int_distribution<qsizetype>(0, count - 1)(random);
        const QList<platform::ParagraphRange> ranges = platform::paragraphRanges(view.string());
        // The edited index is used for the view's ranges and for the note's paragraphs alike,
        // which is only valid while both have the same number.
        ASSERT_EQ(ranges.size(), count);
        // The end of the content lies before the terminator, so the inserted text stays inside the
        // chosen paragraph and does not begin the next one.
        const qsizetype at = ranges.at(edited).contentRange.end();
        // The new text carries the paragraph's identifier, as the text around it does, so the
        // paragraph still has a single identity when it is read.
        view.insert(withMetadata(" Typed", InlineMetadata::paragraphIdentifier(note.paragraphs().at(edited).identifier())),
                    at);
        std::optional<QSet<QString>> reported = QSet<QString>{note.paragraphs().at(edited).identifier()};
        const Section changed = transformer.transformFromView(view, note, reported);
        ASSERT_EQ(changed.paragraphs().size(), count);
        for (qsizetype index = 0; index < count; ++index) {
            if (index == edited)
                EXPECT_TRUE(changed.paragraphs().at(index).contentText().string().contains("Typed"));
            else
                EXPECT_EQ(changed.paragraphs().at(index), note.paragraphs().at(index)) << "round " << round;
        }
        // Nothing moved and no identifier was repeated, so the set must come back with the one
        // name it went in with; a further entry would mean that the edit had spread.
        EXPECT_EQ(*reported, QSet<QString>{note.paragraphs().at(edited).identifier()});
    }
}

TEST_F(SectionTransformerTests, ANoteWithATableRoundTripsThroughOneWidgetCharacter) {
    // Typed markup makes a table; the note stores it as one paragraph per
    // (here empty) cell, and an empty paragraph after it for the caret.
    const Section typed = transformer.transformFromView(viewOf({{"A", "before"}, {"B", "|||"}, {"C", "after"}}), noteOf({}));
    // The typed "|||" line becomes a table of two by two, so three view paragraphs turn into seven
    // stored ones: the text before, four cells, the empty paragraph and the text after.
    QStringList texts;
    for (const Paragraph &paragraph : typed.paragraphs())
        texts.append(paragraph.contentText().string());
    // An empty cell is stored as its storage-only newline, which carries
    // the cell's table metadata.
    EXPECT_EQ(texts, (QStringList{"before", "\n", "\n", "\n", "\n", "", "after"}));
    // Indices 1 to 4 are the cells. Each one's single newline has to carry both marks: the table
    // metadata that says where it belongs and the one that keeps it out of the view.
    for (qsizetype index = 1; index < 5; ++index) {
        const AttributedString cell = typed.paragraphs().at(index).contentText();
        EXPECT_TRUE(inlineMetadata(cell, Key::table, 0)) << index;
        EXPECT_TRUE(inlineMetadata(cell, Key::removedInView, 0)) << index;
    }

    // Shown, the four cell paragraphs are one widget character.
    const MutableAttributedString view = shown(typed);
    // Positions rather than a count, because the position is needed to read the widget's data
    // further down.
    QList<qsizetype> widgets;
    for (qsizetype at = 0; at < view.length(); ++at)
        if (view.attribute(WidgetAttributeName::widgetType, at).toString() == "table")
            widgets.append(at);
    // Has to stop the test, since first() on an empty list is not allowed.
    ASSERT_EQ(widgets.size(), 1);
    // The widget has a line break of its own: the empty paragraph is a line of its own.
    EXPECT_EQ(view.string(), QStringLiteral("before\n") + QChar(0xFFFC) + QStringLiteral("\n\nafter"));
    // Decodes the data attached to the widget character, which shows that the table's content
    // travels in the attribute and not in the visible text.
    const TableWidgetModel table(view.attribute(WidgetAttributeName::widgetData, widgets.first()).toByteArray());
    EXPECT_EQ(table.tableDimensions(), (TableDimensions{2, 2}));
    EXPECT_EQ(view.attribute(WidgetAttributeName::widgetIdentifier, widgets.first()).toString(), table.widgetIdentifier());

    // Read back, the same note again, and shown again, the same text.
    const Section back = transformer.transformFromView(view, typed);
    EXPECT_EQ(identifiersOf(back), identifiersOf(typed));
    for (qsizetype index = 0; index < typed.paragraphs().size(); ++index)
        EXPECT_EQ(back.paragraphs().at(index).contentText(), typed.paragraphs().at(index).contentText()) << index;
    // Showing the read note again closes the circle. The widget's old position can be used here
    // because the text is expected to be the same, and the data is compared with what the decoded
    // model writes out.
    const MutableAttributedString again = shown(back);
    EXPECT_EQ(again.string(), view.string());
    EXPECT_EQ(again.attribute(WidgetAttributeName::widgetData, widgets.first()), table.attributeWidgetData());
}

TEST_F(SectionTransformerTests, AStoredTableIsShownAsItsCellsAndStoredBackUnchanged) {
    // Makes a stored cell: its text, then a newline marked as removed in the view. The table
    // metadata goes on last and covers both, so even a cell without text has a character to carry
    // it.
    const auto cell = [](const QString &identifier, const QString &text, const QString &row, const QString &column) {
        MutableAttributedString stored(text);
        MutableAttributedString newline(QStringLiteral("\n"));
        addInlineMetadata(newline, InlineMetadata::removedInView(), newline.wholeRange());
        stored.append(newline);
        addInlineMetadata(stored, InlineMetadata::table({"TABLE", row + column, row, column, TableTextAlignment::left}),
                          stored.wholeRange());
        Paragraph made = Paragraph::withText(stored, ParagraphStyle());
        made.setIdentifier(identifier);
        return made;
    };
    // Four cells in two rows and two columns, with P3 left empty. An ordinary empty paragraph
    // follows, so the test can tell an empty cell from an empty line.
    const Section note = noteOf({paragraph("A", "intro"), cell("P1", "a", "r0", "c0"), cell("P2", "b", "r0", "c1"),
                                 cell("P3", "", "r1", "c0"), cell("P4", "d", "r1", "c1"), paragraph("E", ""),
                                 paragraph("Z", "end")});
    const MutableAttributedString view = shown(note);
    // The empty paragraph after the table is a line of its own, below the
    // widget's line break.
    ASSERT_EQ(view.string(), QStringLiteral("intro\n") + QChar(0xFFFC) + QStringLiteral("\n\nend"));
    // "intro\n" has 6 characters, so the widget character is at position 6. The check of the whole
    // text above stops the test if that does not hold.
    const TableWidgetModel table(view.attribute(WidgetAttributeName::widgetData, 6).toByteArray());
    EXPECT_EQ(table.widgetIdentifier(), "TABLE");
    // Locations are row first, then column: {0, 1} is r0 and c1, hence "b", and {1, 0} is the
    // empty P3, whose storage newline must not appear as cell text.
    EXPECT_EQ(table.cellModel(TableCellLocation{0, 1}).text().string(), "b");
    EXPECT_EQ(table.cellModel(TableCellLocation{1, 0}).text().string(), "");

    const Section back = transformer.transformFromView(view, note);
    // The cells come back under their stored identifiers even though the view holds one character
    // for all four, so saving does not replace them with new paragraphs.
    EXPECT_EQ(identifiersOf(back), (QStringList{"A", "P1", "P2", "P3", "P4", "E", "Z"}));
    for (qsizetype index = 1; index < 5; ++index)
        EXPECT_EQ(back.paragraphs().at(index).contentText().string(), note.paragraphs().at(index).contentText().string())
            << index;
}

namespace {

/// A table cell's paragraph as the table code stores it: its text, then a
/// line break that exists only in storage (unless `storageBreak` is false,
/// as a cell written elsewhere may come).
Paragraph tableNoteCell(const QString &table, const QString &row, const QString &text, bool storageBreak = true) {
    // Makes a cell of a table with a single column, "c0". Table and row together form the
    // paragraph identifier, for example "Tr0", so cells of two tables in one note do not clash.
    MutableAttributedString stored(text);
    MutableAttributedString newline(QStringLiteral("\n"));
    addInlineMetadata(newline, InlineMetadata::removedInView(), newline.wholeRange());
    if (storageBreak)
        stored.append(newline);
    // Added after the line break is in place, so that the break belongs to the cell as well.
    addInlineMetadata(stored, InlineMetadata::table({table, table + row, row, "c0", TableTextAlignment::left}),
                      stored.wholeRange());
    Paragraph made = Paragraph::withText(stored, ParagraphStyle());
    made.setIdentifier(table + row);
    return made;
}

// A table of two rows: "T" gives the paragraphs Tr0 and Tr1 with the texts "cell r0" and "cell
// r1".
QList<Paragraph> tableNoteCells(const QString &table, bool storageBreaks = true) {
    return {tableNoteCell(table, "r0", "cell r0", storageBreaks), tableNoteCell(table, "r1", "cell r1", storageBreaks)};
}

// A full-width picture as a paragraph of its own, to stand next to a table. Its attachment list is
// extracted from the text, so both describe the same file.
Paragraph tableNotePicture(const QString &identifier) {
    const InlineMetadata::AttachmentInfo info(identifier + "-file", "BLOB", "photo.jpeg", QString("image/jpeg"),
                                              Attachment::DisplayStyle::fullWidth, Attachment::DisplaySize::medium, true,
                                              std::nullopt, 10);
    const AttributedString text = withMetadata("photo.jpeg", InlineMetadata::attachment(info));
    Paragraph made = Paragraph::withText(text, ParagraphStyle());
    made.setIdentifier(identifier);
    made.setAttachments(ParagraphTransformer::extractAttachments(text));
    return made;
}

// Gives one "identifier|text" line per paragraph, so a mismatch names the paragraph that was lost,
// added or changed, which a comparison of whole notes does not show as directly.
QStringList tableNoteDescription(const Section &section) {
    QStringList lines;
    for (const Paragraph &each : section.paragraphs())
        lines.append(each.identifier() + u'|' + each.contentText().string());
    return lines;
}

} // namespace

// A table is shown as one widget character with a line break of its own;
// reading an unedited view back must give exactly the note's paragraphs,
// whatever is next to the table, and no paragraph for that line break.
TEST_F(SectionTransformerTests, AnUneditedViewOfANoteWithTablesReadsBackAsTheNote) {
    const Paragraph first = paragraph("A", "First line");
    const Paragraph second = paragraph("B", "Second line");
    // Each case puts something else beside the table, because that is where its line break could
    // be taken for a paragraph or swallow one: the start or end of the note, another table, a
    // picture, or a real empty paragraph.
    const struct {
        const char *name;
        QList<Paragraph> paragraphs;
    } cases[] = {
        {"a table at the start", tableNoteCells("T") + QList<Paragraph>{first, second}},
        {"a table in the middle", QList<Paragraph>{first} + tableNoteCells("T") + QList<Paragraph>{second}},
        {"a table at the end", QList<Paragraph>{first, second} + tableNoteCells("T")},
        {"a table right after a table", QList<Paragraph>{first} + tableNoteCells("T") + tableNoteCells("U") + QList<Paragraph>{second}},
        {"a picture right after a table", QList<Paragraph>{first} + tableNoteCells("T") + QList<Paragraph>{tableNotePicture("P"), second}},
        {"a table right after a picture", QList<Paragraph>{first, tableNotePicture("P")} + tableNoteCells("T") + QList<Paragraph>{second}},
        {"cells without their storage line break", QList<Paragraph>{first} + tableNoteCells("T", false) + QList<Paragraph>{second}},
        {"cells without their storage line break, last", QList<Paragraph>{first} + tableNoteCells("T", false)},
        // A note saved before carries an empty paragraph after its table: it stays.
        {"an empty paragraph after a table", QList<Paragraph>{first} + tableNoteCells("T") + QList<Paragraph>{paragraph("E", ""), second}},
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.name);
        const Section note = noteOf(entry.paragraphs);
        const MutableAttributedString view = shown(note);
        // As a save with no edit reads it, and as a whole read does.
        std::optional<QSet<QString>> noEdits = QSet<QString>();
        // An empty set means that nothing was edited, which is different from no set. The
        // paragraphs should then be taken over from the note, so the result can be compared in
        // full.
        const Section saved = transformer.transformFromView(view, note, noEdits);
        EXPECT_EQ(tableNoteDescription(saved), tableNoteDescription(note));
        EXPECT_EQ(saved, note);
        // The set must still be empty: an entry would mean that a paragraph was renamed or moved,
        // and an unedited note would be saved as changed.
        EXPECT_TRUE(noEdits->isEmpty()) << QStringList(noEdits->cbegin(), noEdits->cend()).join(u' ');
        // (A whole read makes the picture's text anew: only identities are compared.)
        const Section whole = transformer.transformFromView(view, note);
        EXPECT_EQ(identifiersOf(whole), identifiersOf(note));
        // The whole read is shown once more, so a paragraph gained or lost around the table would
        // appear as a different number of line feeds.
        EXPECT_EQ(shown(whole).string(), view.string()) << "shown again alike";
    }
}
