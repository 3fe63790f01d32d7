/*
 * Checks the view of a TextDocumentMirror as glyph ranges, line fragments and locations, from
 * which a widget's frame is computed. The objects form a chain: the layout refers to the mirror,
 * and the mirror follows the shared model, so an edit of the model shows in the layout's next
 * answer.
 */
#include <gtest/gtest.h>
#include "OndrixMacEditor/TextEditor/TextDocumentGlyphLayout.h"
#include "OndrixMacEditor/TextEditor/TextDocumentMirror.h"
#include "Platform/TextStyles/TextAttributeName.h"
#include "Platform/Values/AttributedString.h"
#include "Platform/Values/Value.h"
#include "TextTransformation/Widgets/TextViewWidget.h"
#include "TextTransformation/Widgets/TextViewWidgetModel.h"

using namespace ondrix;
using platform::Range;

namespace {

// The mirror is held by pointer, so it keeps its address when the note is returned. The model is
// shared with it, and tests edit it through this struct.
struct GlyphLayoutNote {
    std::shared_ptr<platform::MutableAttributedString> model;
    std::unique_ptr<TextDocumentMirror> mirror;
};

/// "ab\n" + a widget character of 200 × 30 + " tail\nlast".
GlyphLayoutNote glyphLayoutNote() {
    // Positions: "ab" at 0 and 1, a break at 2, the widget at 3, " tail" from 4 to 8, a break at 9
    // and "last" from 10 to 13, 14 in all.
    GlyphLayoutNote note;
    note.model = std::make_shared<platform::MutableAttributedString>(QStringLiteral("ab\n"));
    auto attachment = std::make_shared<TextViewWidgetTextAttachment>();
    attachment->setBounds(QRectF(0, 0, 200, 30));
    note.model->append(platform::AttributedString(
        QString(QChar(0xFFFC)), {{platform::TextAttributeName::attachment, platform::identityValue(attachment)}}));
    note.model->append(platform::AttributedString(QStringLiteral(" tail\nlast")));
    note.mirror = std::make_unique<TextDocumentMirror>(note.model);
    note.mirror->setTextWidth(400);
    return note;
}

} // namespace

TEST(TextDocumentGlyphLayout, AWidgetGlyphStandsOnItsLinesBaselineWhereTheMirrorDrawsIt) {
    const GlyphLayoutNote note = glyphLayoutNote();
    TextDocumentGlyphLayout layout(*note.mirror);
    layout.ensureLayout();
    EXPECT_EQ(layout.glyphRange(Range(3, 1)), Range(3, 1));
    EXPECT_EQ(layout.attachmentSize(3), QSizeF(200, 30));
    const QRectF fragment = layout.lineFragmentRect(3);
    EXPECT_GT(fragment.width(), 0);
    EXPECT_GE(fragment.height(), 30);
    // The location is the glyph's left end on the baseline, measured from the fragment's corner.
    // The widget stands on it, so its height is subtracted: fragment top 20, location 30 and
    // height 30 put its top at 20.
    const QPointF location = layout.location(3);
    const QSizeF size = layout.attachmentSize(3);
    // What the widget layout manager computes from these is the object's rectangle.
    const QRectF frame(fragment.left() + location.x(), fragment.top() + location.y() - size.height(), size.width(),
                       size.height());
    EXPECT_EQ(frame, note.mirror->objectRect(3));
    EXPECT_GT(frame.top(), note.mirror->boundingRect(0).bottom() - 1) << "on the second line";
}

TEST(TextDocumentGlyphLayout, OtherGlyphsHaveNoAttachmentSizeAndNothingPastTheEndIsLaidOut) {
    const GlyphLayoutNote note = glyphLayoutNote();
    TextDocumentGlyphLayout layout(*note.mirror);
    EXPECT_TRUE(layout.attachmentSize(0).isEmpty());
    EXPECT_TRUE(layout.attachmentSize(5).isEmpty());
    const qsizetype length = note.model->length();
    // Past the end, before the start, two characters long and empty: only a range of exactly one
    // existing character has a glyph range.
    for (const Range &range : {Range(length, 1), Range(-1, 1), Range(3, 2), Range(3, 0)})
        EXPECT_TRUE(layout.glyphRange(range).isNotFound()) << range.location << "," << range.length;
    EXPECT_TRUE(layout.attachmentSize(length).isEmpty());
    EXPECT_EQ(layout.lineFragmentRect(length), QRectF());
    // The glyph ranges follow the model: an edit is seen without a replay first.
    note.model->replaceCharacters(Range(0, 3), platform::AttributedString());
    // With "ab" and its break gone, the widget has moved from 3 to 0, the position that had no
    // attachment size above.
    EXPECT_EQ(layout.attachmentSize(0), QSizeF(200, 30));
}
