/*
 * Checks how the text view's pasteboard handler answers a drag: which types it accepts, which
 * operation it proposes and what a drop does to the note. A move within the note runs in a fixed
 * order: a DidBegin call records the source, performDragOperation inserts at the drop offset, and
 * cleanUpAfterDragOperation ends the drag. The last value passed to performDragOperation tells
 * whether the drag came from this view. Only with that value true and a source still recorded does
 * a drop take the original away.
 */
#include <QMimeData>
#include <gtest/gtest.h>
#include "NSItemProvider/PasteboardType.h"
#include "OndrixMacEditor/TextEditor/PasteboardFileAttachment.h"
#include "Platform/Pasteboard/Qt/QtPasteboard.h"
#include "Sources/OndrixMacEditor/TextEditor/SectionTextViewPasteboardTestSupport.h"

using namespace pasteboardtest;
using sectioncontrollertest::note;
namespace Standard = platform::StandardPasteboardType;

TEST(SectionTextViewPasteboardDragTests, WithoutABoundNoteNoDropIsAccepted) {
    PasteboardSession session(note({"one"}));
    EXPECT_EQ(session.pasteboard.acceptableDragTypes().first(), PasteboardType::sectionText());
    // The same session offers types a moment earlier, so this host flag alone empties the list.
    session.host.sectionSelected = false;
    EXPECT_TRUE(session.pasteboard.acceptableDragTypes().isEmpty());
}

TEST(SectionTextViewPasteboardDragTests, EachProposedTypeHasItsOperation) {
    PasteboardSession session(note({"one"}));
    // The board stays empty during the table, so each answer follows from the type passed in and
    // the control key.
    platform::MemoryPasteboard board(platform::Pasteboard::dragName);
    const struct {
        QString type;
        bool control;
        DragOperation expected;
    } cases[] = {
        {PasteboardType::sectionText(), false, DragOperation::move},
        {PasteboardType::fileAttachment(), false, DragOperation::move},
        {PasteboardType::reminder(), false, DragOperation::copy},
        {Standard::mozillaURL, false, DragOperation::copy},
        {Standard::uriList, false, DragOperation::copy},
        {Standard::uriList, true, DragOperation::link},
        {Standard::png, false, DragOperation::copy},
        {Standard::rtf, false, DragOperation::copy},
        {Standard::html, false, DragOperation::copy},
        {Standard::string, false, DragOperation::copy},
        {Standard::pdf, false, DragOperation::none},
        {QStringLiteral("application/x-other"), false, DragOperation::none},
    };
    for (const auto &c : cases) {
        // Set for every row because the session is shared; a control key left pressed would carry
        // over into the next row.
        session.host.controlPressed = c.control;
        EXPECT_EQ(session.pasteboard.dragOperation(board, c.type), c.expected) << c.type.toStdString();
    }
    // Nothing has been dropped yet. Asking for an operation is enough to mark a drag as running,
    // even though the last rows answered none.
    EXPECT_TRUE(session.pasteboard.isDragging());
    // A whole section on the board overrules the proposed type: sectionText gave move in the first
    // row and now gives none.
    board.setString(QStringLiteral("x"), PasteboardType::section());
    EXPECT_EQ(session.pasteboard.dragOperation(board, PasteboardType::sectionText()), DragOperation::none);
}

TEST(SectionTextViewPasteboardDragTests, MovingTextWithinTheNoteLeavesOneCopyAtTheDropPoint) {
    const struct {
        QStringList paragraphs;
        QString dragged;
        // An offset into the text before anything is removed. In the third row "one two
        // three\nfour" has 18 characters, so 18 is its end; taking out the four characters of "one
        // " must not shift the drop away from that end.
        qsizetype dropAt;
        // In the first row the second paragraph is emptied by the move and its line break goes
        // too, so the result is "twoone" with no trailing newline.
        QString expected;
    } cases[] = {
        {{"one", "two"}, "two", 0, "twoone"},   // a part of one paragraph lands inside another
        {{"one two three", "four"}, "two ", 0, "two one three\nfour"},
        {{"one two three", "four"}, "one ", 18, "two three\nfourone "},
    };
    for (const auto &c : cases) {
        PasteboardSession session(note(c.paragraphs));
        session.select(c.dragged);
        platform::MemoryPasteboard board(platform::Pasteboard::dragName);
        ASSERT_TRUE(session.pasteboard.writeSelectionToPasteboard(board));
        // Must follow the selection and precede the drop, because this call records the source
        // that turns the drop into a move.
        session.pasteboard.selectionDragDidBegin();
        ASSERT_TRUE(session.pasteboard.performDragOperation({board, c.dropAt, true}));
        session.pasteboard.cleanUpAfterDragOperation();
        // Compared only after the clean-up, so the test does not fix which of the two steps
        // removes the source.
        EXPECT_EQ(session.text(), c.expected);
    }
}

TEST(SectionTextViewPasteboardDragTests, ADropFromElsewhereInsertsACopyAndRemovesNothingHere) {
    PasteboardSession session(note({"one", "two"}));
    session.select("two");
    platform::MemoryPasteboard board(platform::Pasteboard::dragName);
    ASSERT_TRUE(session.pasteboard.writeSelectionToPasteboard(board));
    // Another view's drag: this view's selection stays where the user left it.
    ASSERT_TRUE(session.pasteboard.performDragOperation({board, 0, false}));
    // One "two" from the note and one from the drop.
    EXPECT_EQ(session.text().count(QStringLiteral("two")), 2) << session.text().toStdString();
    // A drag that began here but whose clean-up has run is not a move any more.
    session.pasteboard.selectionDragDidBegin();
    session.pasteboard.cleanUpAfterDragOperation();
    // "one" is selected now, so a drop that wrongly took the current selection for its source
    // would delete it; the last check looks for that.
    session.select("one");
    ASSERT_TRUE(session.pasteboard.performDragOperation({board, 0, true}));
    EXPECT_EQ(session.text().count(QStringLiteral("two")), 3) << session.text().toStdString();
    EXPECT_TRUE(session.text().contains(QStringLiteral("one")));
}

TEST(SectionTextViewPasteboardDragTests, AnAttachmentMovesOnlyWhileItsRangeStillHoldsIt) {
    PasteboardSession session(note({"one"}));
    const QTemporaryDir folder;
    const QString path = fileOfSize(folder, QStringLiteral("a.txt"), 3);
    platform::MemoryPasteboard pasted;
    pasted.setData(PasteboardFileAttachment(QUrl::fromLocalFile(path), attachmentInfo("a.txt")).archivedData(),
                   PasteboardType::fileAttachment());
    session.caretAt(0);
    ASSERT_TRUE(session.pasteboard.readSelection(pasted, PasteboardType::fileAttachment()));
    // U+FFFC is the object replacement character, which holds an attachment's place in the text. A
    // result of -1 would mean the paste left none.
    const qsizetype at = session.text().indexOf(QChar(0xFFFC));
    ASSERT_GE(at, 0);
    const QString dragged = session.attachments().first().identifier();

    // The text changed under the recorded range: a copy, nothing removed.
    session.pasteboard.fileAttachmentDragDidBegin({at, 1});
    // One character replaces one, so the recorded range is still valid but holds "X". A move that
    // trusted the position alone would delete that letter.
    session.host.replaceCharactersForUserChange({at, 1}, platform::AttributedString(QStringLiteral("X")));
    ASSERT_TRUE(session.pasteboard.performDragOperation({pasted, session.text().size(), true}));
    EXPECT_TRUE(session.text().contains(QLatin1Char('X')));
    session.pasteboard.cleanUpAfterDragOperation();
    // The recorded range must not outlive its drag, or a later drop could act on it.
    EXPECT_FALSE(session.pasteboard.fileAttachmentDraggedRange());

    // The recorded attachment still in place: it moves.
    const qsizetype moved = session.text().indexOf(QChar(0xFFFC));
    session.pasteboard.fileAttachmentDragDidBegin({moved, 1});
    // The board still holds the archive from the first paste. The drop adds a new attachment at 0
    // and the recorded one goes, so the count stays at 1, with an identifier unlike the first
    // one's.
    ASSERT_TRUE(session.pasteboard.performDragOperation({pasted, 0, true}));
    EXPECT_EQ(session.attachments().size(), 1) << session.text().toStdString();
    EXPECT_NE(session.attachments().first().identifier(), dragged);
    EXPECT_EQ(session.text().indexOf(QChar(0xFFFC)), 0) << session.text().toStdString();
}

TEST(SectionTextViewPasteboardDragTests, ARefusedDropLeavesTheSourceAndEveryCleanUpReportsAnEdit) {
    PasteboardSession session(note({"one", "two"}));
    session.select("two");
    session.pasteboard.selectionDragDidBegin();
    platform::MemoryPasteboard board(platform::Pasteboard::dragName);
    // These bytes are no readable section text, so the drop is refused although the type itself is
    // accepted.
    board.setData("garbage", PasteboardType::sectionText());
    EXPECT_FALSE(session.pasteboard.performDragOperation({board, 0, true}));
    EXPECT_TRUE(session.text().contains(QStringLiteral("two")));
    // Counted after the refused drop, so the one extra edit belongs to the clean-up, which reports
    // it even though the text did not change.
    const qsizetype editsBefore = session.delegate->edits.size();
    session.pasteboard.cleanUpAfterDragOperation();
    EXPECT_FALSE(session.pasteboard.isDragging());
    EXPECT_EQ(session.delegate->edits.size(), editsBefore + 1);
}

TEST(SectionTextViewPasteboardDragTests, OtherDropsAreReadAtTheDropPoint) {
    PasteboardSession session(note({"one"}));
    platform::MemoryPasteboard board(platform::Pasteboard::dragName);
    board.setString(QStringLiteral("dropped "), Standard::string);
    ASSERT_TRUE(session.pasteboard.performDragOperation({board, 0, false}));
    // The text goes in as it is: "dropped " at offset 0 directly before "one", with no line break
    // added.
    EXPECT_TRUE(session.text().startsWith(QStringLiteral("dropped one"))) << session.text().toStdString();
}

TEST(SectionTextViewPasteboardDragTests, FilesDroppedByAnotherProgramBecomeAttachments) {
    PasteboardSession session(note({"one"}));
    const QTemporaryDir folder;
    const QString path = fileOfSize(folder, QStringLiteral("report.txt"), 10);
    // What a file manager's drag carries, as Qt delivers it.
    QMimeData dropped;
    dropped.setUrls({QUrl::fromLocalFile(path)});
    // The board is given the address of the mime data, which is declared earlier and therefore
    // outlives it.
    platform::QtPasteboard board(platform::Pasteboard::dragName, &dropped);
    // No type is passed here, so the handler has to find one on the board itself; a list of URLs
    // without the control key means copy.
    EXPECT_EQ(session.pasteboard.dragOperation(board), DragOperation::copy);
    ASSERT_TRUE(session.pasteboard.performDragOperation({board, 0, false}));
    ASSERT_EQ(session.attachments().size(), 1);
    EXPECT_EQ(session.attachments().first().originalFilename(), QStringLiteral("report.txt"));
}
