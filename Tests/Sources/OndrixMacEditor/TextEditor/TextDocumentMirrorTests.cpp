/*
 * Checks that a TextDocumentMirror, a QTextDocument kept in step with an attributed string, ends
 * up like a freshly built one however the string was edited, and that it replays no more
 * paragraphs than needed. Edits go to the shared model alone; the mirror catches up when it is
 * next looked at, by sync, by a comparison or by a question about geometry. sync tells whether
 * there was anything to replay, and lastReplayedBlockCount how much. The typesetter's rule that
 * tokens stay on one line is checked both by itself and through the mirror's layout.
 */
#include <QBuffer>
#include <QImage>
#include <QRandomGenerator>
#include <QTextBlock>
#include <QTextDocument>
#include <gtest/gtest.h>
#include "Models/InlineMetadata.h"
#include "OndrixMacEditor/TextEditor/SectionTypesetter.h"
#include "OrvexFoundation/Core/AttributeCorrespondence.h"
#include "OndrixMacEditor/TextEditor/TextDocumentMirror.h"
#include "Platform/TextStyles/Color.h"
#include "Platform/TextStyles/Font.h"
#include "Platform/TextStyles/TextAttachment.h"
#include "Platform/TextStyles/TextAttributeName.h"
#include "Platform/TextStyles/TextParagraphStyle.h"
#include "Platform/Values/AttributedString.h"
#include "Platform/Values/Value.h"
#include "TextTransformation/Tokens/TextToken.h"

using namespace ondrix;
using platform::Range;

namespace {

// The attachment takes encoded file contents, so the picture is written as PNG into memory first.
// Two calls give two distinct attachments even for the same size, which matters where attachments
// are compared by identity.
std::shared_ptr<platform::TextAttachment> mirrorTestPicture(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    auto attachment = std::make_shared<platform::TextAttachment>();
    attachment->setContents(png);
    attachment->setFileType(QStringLiteral("public.png"));
    return attachment;
}

/// The character formats of a document, one per position, with the
/// attachment each object holds taken out (compared by identity apart).
struct MirrorTestFormats {
    QList<QTextCharFormat> characters;
    // One entry per fragment, whether or not it holds an attachment.
    QList<std::shared_ptr<platform::TextAttachment>> attachments;
};

// A block's fragments do not include its paragraph break, so the block's own character format is
// added for that position. "ab" and "cd" in two blocks give 2 + 1 + 2 + 1 = 6 formats, the last
// for the end of the document.
MirrorTestFormats mirrorTestFormats(const QTextDocument &document) {
    MirrorTestFormats formats;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            QTextCharFormat format = fragment.fragment().charFormat();
            formats.attachments.append(
                platform::textAttachment(format.property(TextDocumentMirror::attachmentProperty)));
            format.clearProperty(TextDocumentMirror::attachmentProperty);
            for (int index = 0; index < fragment.fragment().length(); ++index)
                formats.characters.append(format);
        }
        formats.characters.append(block.charFormat());
    }
    return formats;
}

/// Where the mirror differs from one built from scratch over the same text:
/// characters, blocks, block formats and character formats. Empty when equal.
std::string mirrorTestDifference(const TextDocumentMirror &mirror, const platform::AttributedString &text) {
    // The fresh mirror gets its own copy of the text, so it shares no edit history with the mirror
    // being checked. The attachments inside are still the same objects, which the last comparison
    // needs.
    auto copy = std::make_shared<platform::MutableAttributedString>(text);
    TextDocumentMirror fresh(copy);
    fresh.setTextWidth(mirror.textWidth());
    const QTextDocument &followed = mirror.document();
    const QTextDocument &built = fresh.document();
    if (followed.toPlainText() != built.toPlainText())
        return "text: " + followed.toPlainText().toStdString() + " | " + built.toPlainText().toStdString();
    // Must come before the loop below, which tests only the first document's block for its end and
    // steps through the second alongside it.
    if (followed.blockCount() != built.blockCount())
        return "block count";
    for (QTextBlock a = followed.begin(), b = built.begin(); a.isValid(); a = a.next(), b = b.next())
        if (a.blockFormat() != b.blockFormat())
            return "block format of block " + std::to_string(a.blockNumber());
    const MirrorTestFormats followedFormats = mirrorTestFormats(followed);
    const MirrorTestFormats builtFormats = mirrorTestFormats(built);
    // Likewise guards the index into the second list.
    if (followedFormats.characters.size() != builtFormats.characters.size())
        return "format count";
    for (qsizetype index = 0; index < followedFormats.characters.size(); ++index)
        if (followedFormats.characters.at(index) != builtFormats.characters.at(index))
            return "character format at " + std::to_string(index);
    // Compares shared pointers, so a different attachment with an equal picture counts as a
    // difference.
    if (followedFormats.attachments != builtFormats.attachments)
        return "attachments";
    return {};
}

// Draws from a handful of values, such as font sizes 10, 14 and 18, so that neighbouring ranges
// often end up equal and have to be treated as one run.
platform::Attributes mirrorTestRandomAttribute(QRandomGenerator &random) {
    namespace names = platform::TextAttributeName;
    switch (random.bounded(5)) {
    case 0:
        return {{names::foregroundColor, QVariant::fromValue(platform::Color::withWhite(random.bounded(4) / 4.0))}};
    case 1:
        return {{names::font, QVariant::fromValue(platform::Font(QStringLiteral("Lato"), 10 + random.bounded(3) * 4,
                                                                 platform::FontTraits()))}};
    // The caller's range may cover only part of a paragraph or reach over several, so block
    // formats are also tried with styles that do not line up with the breaks.
    case 2: {
        platform::TextParagraphStyle style;
        style.headIndent = random.bounded(3) * 10;
        style.firstLineHeadIndent = style.headIndent;
        style.alignment = random.bounded(2) == 0 ? platform::TextAlignment::center : platform::TextAlignment::natural;
        return {{names::paragraphStyle, QVariant::fromValue(style)}};
    }
    case 3:
        return {{names::link, QStringLiteral("https://example.com/%1").arg(random.bounded(3))}};
    // A new object on each call: two tokens side by side remain two, even though nothing but their
    // identity differs.
    default:
        return {{TextToken::attributeName(), platform::identityValue(std::make_shared<platform::IdentityObject>())}};
    }
}

} // namespace

// The model is edited at random (characters, paragraph breaks, line
// separators, attachments, fonts, colours, paragraph styles, links, tokens,
// whole replacements), with the mirror looking after one edit or after
// several; each time it must equal a mirror built from scratch.
TEST(TextDocumentMirror, FollowsRandomEditsOfTheModelLikeAFreshBuild) {
    // The seeds are fixed, so a failure comes back at the same step. More edits per look mean that
    // several changes, possibly overlapping, must be replayed as one.
    const struct {
        const char *name;
        quint32 seed;
        int editsPerLook;
    } cases[] = {
        {"looking after every edit", 20261214, 1},
        {"looking after a few edits at once", 7, 3},
        {"looking after many edits at once", 99, 9},
    };
    // Covers the characters that matter to the block structure: single and double paragraph
    // breaks, a line separator that stays within its block, and the object character.
    const QStringList pieces{"x", "yz", "\n", "\n\n", QString(QChar(0x2028)), "word ", "-", QString(QChar(0xFFFC))};
    for (const auto &c : cases) {
        auto model = std::make_shared<platform::MutableAttributedString>(QStringLiteral("alpha\nbeta\ngamma"));
        TextDocumentMirror mirror(model);
        mirror.setTextWidth(300);
        QRandomGenerator random(c.seed);
        for (int step = 0; step < 300; ++step) {
            const qsizetype length = model->length();
            // The upper end is included, so text can also be added after the last character.
            const qsizetype location = random.bounded(int(length + 1));
            // Between 0 and 5 characters, cut off at the end of the text: at location 8 of 10, a
            // draw of 5 becomes 2. A span of 0 makes a replacement a pure insertion.
            const qsizetype span = std::min<qsizetype>(random.bounded(6), length - location);
            switch (random.bounded(7)) {
            case 0:
            case 1: {
                const QString piece = pieces.at(random.bounded(int(pieces.size())));
                platform::Attributes attributes;
                // The object character comes with an attachment of its own; the other pieces carry
                // no attributes.
                if (piece == QString(QChar(0xFFFC)))
                    attributes.insert(platform::TextAttributeName::attachment,
                                      platform::identityValue(mirrorTestPicture(8, 6)));
                model->replaceCharacters(Range(location, span), platform::AttributedString(piece, attributes));
                break;
            }
            case 2:
                model->replaceCharacters(Range(location, span), QStringLiteral("ty"));
                break;
            case 3:
                model->deleteCharacters(Range(location, span));
                break;
            case 4:
                model->addAttributes(mirrorTestRandomAttribute(random), Range(location, span));
                break;
            case 5:
                model->removeAttribute(platform::TextAttributeName::foregroundColor, Range(location, span));
                break;
            default:
                // A whole replacement happens in one of ten draws of this case, about four times
                // in 300 steps. It also brings the text back to a short length.
                if (random.bounded(10) == 0)
                    model->setAttributedString(platform::AttributedString(QStringLiteral("new\ntext")));
                else
                    model->setAttributes(mirrorTestRandomAttribute(random), Range(location, span));
                break;
            }
            // With nine edits per look, the mirror is compared after steps 9, 18 and so on up to
            // 297, that is 33 times.
            if ((step + 1) % c.editsPerLook != 0)
                continue;
            // The mirror's own verdict comes first, then an independent comparison with a fresh
            // build, so an error shared by the mirror and its self-check is still noticed.
            ASSERT_TRUE(mirror.matchesModel()) << c.name << ", step " << step << ": " << model->string().toStdString();
            const std::string difference = mirrorTestDifference(mirror, *model);
            ASSERT_EQ(difference, "") << c.name << ", step " << step << ": " << model->string().toStdString();
            ASSERT_EQ(mirror.attachmentCharacterCount(), model->string().count(QChar(0xFFFC)))
                << c.name << ", step " << step << ": the attachment characters counted along the replays";
        }
    }
}

// Guards the cost of typing in a long note: one changed paragraph out of 1000 must mean one
// replayed block, for a change of characters as well as of attributes.
TEST(TextDocumentMirror, TypingInOneParagraphReplaysOnlyThatParagraph) {
    QStringList paragraphs;
    for (int index = 0; index < 1000; ++index)
        paragraphs.append(QStringLiteral("Paragraph %1 with some words").arg(index));
    auto model = std::make_shared<platform::MutableAttributedString>(paragraphs.join(QLatin1Char('\n')));
    TextDocumentMirror mirror(model);
    // Does the first full build, so the counts below belong to the single edits alone.
    mirror.sync();
    EXPECT_EQ(mirror.document().blockCount(), 1000);
    const qsizetype middle = model->string().indexOf(QStringLiteral("Paragraph 500 "));
    // Inserts inside the word, without a break, so the number of blocks stays the same and only
    // this one differs.
    model->replaceCharacters(Range(middle + 3, 0), QStringLiteral("x"));
    EXPECT_TRUE(mirror.sync());
    EXPECT_EQ(mirror.lastReplayedBlockCount(), 1);
    EXPECT_TRUE(mirror.matchesModel());
    EXPECT_FALSE(mirror.sync()) << "nothing changed since";
    model->addAttribute(QStringLiteral("bold"), true, Range(middle, 4));
    EXPECT_TRUE(mirror.sync()) << "an attribute change is replayed too";
    EXPECT_EQ(mirror.lastReplayedBlockCount(), 1);
}

TEST(TextDocumentMirror, NewPlacesOfParagraphsAreNotLaidOutAgain) {
    // An insertion in the middle of a note gives every paragraph after it
    // another place in the note, which nothing shows.
    QStringList paragraphs;
    for (int index = 0; index < 1000; ++index)
        paragraphs.append(QStringLiteral("Paragraph %1 with some words").arg(index));
    auto model = std::make_shared<platform::MutableAttributedString>(paragraphs.join(QLatin1Char('\n')));
    const QString place = orvex::attributedStringKey(InlineMetadata::AttributeKey::paragraphPriority);
    const qsizetype middle = model->string().indexOf(QStringLiteral("Paragraph 500 "));
    // Paragraph 500 has a place before the mirror is built, so the renumbering below changes an
    // existing value there and adds new ones further on.
    model->addAttribute(place, 500, Range(middle, 10));
    TextDocumentMirror mirror(model);
    mirror.sync();
    model->replaceCharacters(Range(middle, 0), QStringLiteral("New paragraph\n"));
    int number = 501;
    // Numbers the paragraphs from the old 500 to the end, breaks included, from 501 to 1000. The
    // last paragraph has no break, so its range runs to the end of the text and at becomes -1,
    // which ends the loop.
    for (qsizetype at = model->string().indexOf(QStringLiteral("Paragraph 500 ")); at >= 0;) {
        const qsizetype end = model->string().indexOf(QLatin1Char('\n'), at);
        model->addAttribute(place, number++, Range(at, (end < 0 ? model->length() : end + 1) - at));
        at = end < 0 ? -1 : end + 1;
    }
    EXPECT_TRUE(mirror.sync());
    // If places counted as shown, the 500 renumbered paragraphs and the new one would make 501.
    EXPECT_EQ(mirror.lastReplayedBlockCount(), 2) << "only the paragraph typed into and the new one";
    EXPECT_TRUE(mirror.matchesModel());
    model->removeAttribute(place, model->wholeRange());
    EXPECT_FALSE(mirror.sync()) << "nor are places taken away";
    // The index middle now points at the inserted paragraph, so both attributes fall on "New " and
    // touch a single block.
    model->addAttribute(place, 1, Range(middle, 4));
    model->addAttribute(QStringLiteral("bold"), true, Range(middle, 4));
    EXPECT_TRUE(mirror.sync()) << "a shown attribute changed with them is";
    EXPECT_EQ(mirror.lastReplayedBlockCount(), 1);
}

// Positions are the model's: a paragraph break is one position, a line
// separator stays inside its block, an attachment is one object sized by its
// picture.
TEST(TextDocumentMirror, PositionsAndObjectSizesAreTheModels) {
    // Positions: "ab" at 0 and 1, the break at 2, "cd" at 3 and 4, the line separator at 5, "e" at
    // 6 and, once appended, the object at 7.
    auto model = std::make_shared<platform::MutableAttributedString>(QStringLiteral("ab\ncd") + QChar(0x2028) + "e");
    model->append(platform::AttributedString(QString(QChar(0xFFFC)),
                                             {{platform::TextAttributeName::attachment,
                                               platform::identityValue(mirrorTestPicture(40, 30))}}));
    TextDocumentMirror mirror(model);
    mirror.setTextWidth(400);
    ASSERT_TRUE(mirror.matchesModel());
    EXPECT_EQ(mirror.document().blockCount(), 2);
    // The second block starts at 3, right after the break at 2: document and model count alike, so
    // positions need no conversion.
    EXPECT_EQ(mirror.document().findBlock(3).position(), 3);
    const QRectF object = mirror.boundingRect(7);
    EXPECT_NEAR(object.width(), 40, 0.5) << "the object is as wide as its picture";
    EXPECT_GE(mirror.boundingRect(7).height(), 30) << "its line is at least as high";
    EXPECT_GT(mirror.boundingRect(6).top(), mirror.boundingRect(3).top()) << "U+2028 breaks the line inside the block";
    EXPECT_EQ(mirror.characterIndex(QPointF(1000, 1000), true), -1) << "an exact hit off the text is none";
    EXPECT_GE(mirror.characterIndex(QPointF(1000, 1000), false), 0) << "a fuzzy hit is the nearest position";
}

TEST(SectionTypesetter, NoWordBreakInsideATokenAndNoBreakFormsInTheLayout) {
    platform::MutableAttributedString text(QStringLiteral("see #new-tag now"));
    const auto token = std::make_shared<platform::IdentityObject>();
    // The token covers "#new-tag", positions 4 to 11, with a space on either side at 3 and 12.
    text.addAttribute(TextToken::attributeName(), platform::identityValue(token), Range(4, 8));
    const struct {
        qsizetype index;
        bool breakable;
    } cases[] = {
        {0, true},   // the start, always
        {4, true},   // before the token's first character: the base decides
        {5, false},  // between token characters
        {11, false}, // still inside
        {12, true},  // right after its last character
        {-1, true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SectionTypesetter::shouldBreakLineByWord(text, c.index), c.breakable) << c.index;

    // A token at the very start does not take away the break at 0: the rule for the start of the
    // text comes first.
    platform::MutableAttributedString atStart(QStringLiteral("ab"));
    atStart.addAttribute(TextToken::attributeName(), platform::identityValue(token), Range(0, 2));
    EXPECT_TRUE(SectionTypesetter::shouldBreakLineByWord(atStart, 0));

    // The hyphen is exchanged for a single other character, so the length stays equal and an index
    // into the laid-out text is also one into the model.
    const QString laidOut = SectionTypesetter::unbreakableTokenText(text);
    EXPECT_EQ(laidOut.size(), text.length());
    EXPECT_EQ(laidOut.at(8).unicode(), 0x2011) << "the hyphen inside the token does not break";
    EXPECT_EQ(laidOut.at(3), QLatin1Char(' ')) << "spaces outside tokens stay";
    EXPECT_EQ(laidOut.at(12), QLatin1Char(' '));
}

TEST(TextDocumentMirror, ReplayedParagraphsAreLaidOutAgain) {
    auto model = std::make_shared<platform::MutableAttributedString>(QStringLiteral("see tag and link"));
    TextDocumentMirror mirror(model);
    mirror.setTextWidth(500);
    // Asking for a box forces a layout before the edit, so the boxes below have to come from a new
    // layout of the replayed paragraph.
    ASSERT_GT(mirror.boundingRect(5).width(), 0);
    model->addAttribute(QStringLiteral("bold"), true, Range(4, 3));
    EXPECT_GT(mirror.boundingRect(5).width(), 0) << "a replayed paragraph still has its character boxes";
    EXPECT_GT(mirror.boundingRect(5).height(), 0);
}

TEST(TextDocumentMirror, ALineNeverBreaksInsideAToken) {
    auto model = std::make_shared<platform::MutableAttributedString>(QStringLiteral("words before #some-tag name after"));
    const auto token = std::make_shared<platform::IdentityObject>();
    // "words before " takes positions 0 to 12. The token includes both a hyphen and a space, two
    // places where plain text may break.
    const Range tokenRange(13, 14); // "#some-tag name"
    TextDocumentMirror mirror(model);
    // Narrow enough that the line must break somewhere inside the token's width.
    const qreal tokenStart = [&] {
        // At this width the text stands on one line, so the left edge of the token's seventh
        // character, the "t" of "tag", is its distance from the start of the line.
        mirror.setTextWidth(10000);
        return mirror.boundingRect(tokenRange.location + 6).left();
    }();
    mirror.setTextWidth(tokenStart + 4);
    // The control: the same text at the same width does break here without the token attribute.
    // Otherwise the check below could pass merely because everything fitted.
    ASSERT_NE(mirror.boundingRect(tokenRange.location).top(), mirror.boundingRect(tokenRange.end() - 1).top())
        << "plain text breaks inside the would-be token";

    model->addAttribute(TextToken::attributeName(), platform::identityValue(token), tokenRange);
    // Equal tops mean one line: where the token does not fit, it has to move down whole.
    const qreal top = mirror.boundingRect(tokenRange.location).top();
    for (qsizetype index = tokenRange.location; index < tokenRange.end(); ++index)
        EXPECT_EQ(mirror.boundingRect(index).top(), top) << "character " << index << " of the token";
    EXPECT_TRUE(mirror.matchesModel());
}

TEST(TextDocumentMirror, TheGlyphNearestAPointIsTheOneUnderItOrTheLastOfItsLine) {
    auto model = std::make_shared<platform::MutableAttributedString>(QStringLiteral("abc\nde"));
    TextDocumentMirror mirror(model);
    mirror.setTextWidth(400);
    // The points are taken from measured boxes and not from fixed numbers, so the cases do not
    // depend on the font's widths.
    const QRectF b = mirror.boundingRect(1);
    const QRectF c = mirror.boundingRect(2);
    const QRectF e = mirror.boundingRect(5);
    const struct {
        const char *name;
        QPointF point;
        qsizetype expected;
    } cases[] = {
        {"left half of b", QPointF(b.left() + 1, b.center().y()), 1},
        {"right half of b", QPointF(b.right() - 1, b.center().y()), 1},
        {"right of the first line", QPointF(c.right() + 200, c.center().y()), 2},
        {"right of the last line", QPointF(e.right() + 200, e.center().y()), 5},
        {"left of the second line", QPointF(-5, e.center().y()), 4},
    };
    // A glyph is asked for, not a caret place: the right half of "b" still gives 1, where a caret
    // would go to 2. To the right of the first line the answer is "c" at 2 and not the break at 3.
    for (const auto &c : cases)
        EXPECT_EQ(mirror.glyphCharacterIndex(c.point), c.expected) << c.name;
}

TEST(TextDocumentMirror, EachParagraphRunsInTheDirectionOfItsFirstStrongCharacter) {
    // The blocks carry their direction, found as the document would find it,
    // and an edit that changes a paragraph's first strong character turns it.
    auto model = std::make_shared<platform::MutableAttributedString>(
        QStringLiteral("plain\n\u05E9\u05DC\u05D5\u05DD\n12 \u0645\u0631\u062D\u0628\u0627 then latin\n\n42"));
    TextDocumentMirror mirror(model);
    const auto directions = [&mirror] {
        QList<Qt::LayoutDirection> found;
        for (QTextBlock block = mirror.document().begin(); block.isValid(); block = block.next())
            found.append(block.textDirection());
        return found;
    };
    // Digits are not strong characters, so in the third paragraph the Arabic word after "12"
    // decides and the later Latin has no say. The empty paragraph and "42" have no strong
    // character and run left to right.
    EXPECT_EQ(directions(), (QList<Qt::LayoutDirection>{Qt::LeftToRight, Qt::RightToLeft, Qt::RightToLeft,
                                                         Qt::LeftToRight, Qt::LeftToRight}));
    // textDirection would also answer by detection, so the block format is asked to show that the
    // direction is really stored there.
    EXPECT_EQ(mirror.document().begin().blockFormat().layoutDirection(), Qt::LeftToRight) << "set, not left to detect";

    model->replaceCharacters(Range(0, 0), QStringLiteral("\u05D0 "));
    // The position counts back from the text's new end and so allows for the two characters just
    // added in front. It turns "42" into "x42", which keeps its direction, while the Hebrew letter
    // turns the first paragraph.
    model->replaceCharacters(Range(model->length() - 2, 0), QStringLiteral("x"));
    EXPECT_EQ(directions(), (QList<Qt::LayoutDirection>{Qt::RightToLeft, Qt::RightToLeft, Qt::RightToLeft,
                                                         Qt::LeftToRight, Qt::LeftToRight}));
    EXPECT_TRUE(mirror.matchesModel());
}
