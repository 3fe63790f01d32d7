/*
 * Checks what a note editor puts on a pasteboard when the user copies, cuts, deletes or calls a
 * service. A test selects text in a PasteboardSession and then either uses a command such as copy,
 * which fills the host's general board, or calls writeSelection for one type on a board of its
 * own. Some tests replace the rich text rendering, so that they can make it fail or see the
 * section it receives. The selection must be set first, since it decides what is written and
 * whether a command is forwarded.
 */
#include <gtest/gtest.h>
#include "NSItemProvider/PasteboardType.h"
#include "OndrixMacEditor/TextEditor/SectionTextPasteboardPayload.h"
#include "Platform/TextStyles/RichTextReader.h"
#include "Sources/OndrixMacEditor/TextEditor/SectionTextViewPasteboardTestSupport.h"

using namespace pasteboardtest;
using sectioncontrollertest::note;
namespace Standard = platform::StandardPasteboardType;

TEST(SectionTextViewPasteboardWritingTests, CopyWritesTheNotePayloadThenRichAndPlainText) {
    PasteboardSession session(note({"one", "two"}));
    session.select("two");
    session.pasteboard.copy();
    const platform::Pasteboard &board = session.host.general;
    // The list comparison also fixes the order, from the richest form to the plainest.
    EXPECT_EQ(board.types(), (QStringList{PasteboardType::sectionText(), Standard::rtf, Standard::string}));
    EXPECT_EQ(session.host.typingCounterResets, 1);

    const std::optional<QVariant> payload = board.propertyList(PasteboardType::sectionText());
    ASSERT_TRUE(payload);
    const Section copied = Section::withPropertyDictionary(*SectionTextPasteboardPayload::sectionDictionary(*payload));
    // The copied section is a new one with its own identifier and no title, holding just the
    // selected paragraph. It still names the store it came from.
    EXPECT_NE(copied.identifier(), QStringLiteral("N1"));
    EXPECT_EQ(copied.title(), QString());
    EXPECT_EQ(copied.storeIdentifier(), QStringLiteral("S1"));
    EXPECT_EQ(sectioncontrollertest::texts(copied), QStringList{"two"});

    EXPECT_EQ(platform::plainTextOfRichTextDocument(*board.data(Standard::rtf)), QStringLiteral("two"));
    EXPECT_EQ(board.string(Standard::string), QStringLiteral("two"));
}

TEST(SectionTextViewPasteboardWritingTests, CopyWithoutASelectionIsForwardedAndCopiesNothing) {
    PasteboardSession session(note({"one"}));
    // This earlier content shows that copy must not clear the board before it knows that there is
    // something to write.
    session.host.general.setString(QStringLiteral("earlier"), Standard::string);
    session.caretAt(1);
    session.pasteboard.copy();
    EXPECT_EQ(session.host.forwarded, QStringList{"copy:"});
    EXPECT_EQ(session.host.general.string(Standard::string), QStringLiteral("earlier"));
}

TEST(SectionTextViewPasteboardWritingTests, AFailedRichTextRenderingAnswersFalseAndPlainTextStillTravels) {
    PasteboardSession session(note({"one", "two"}));
    // An empty result from the rendering counts as a failure.
    session.pasteboard.setRichTextRendering([](const Section &, SectionController &) {
        return platform::AttributedString();
    });
    session.select("two");
    platform::MemoryPasteboard board;
    EXPECT_FALSE(session.pasteboard.writeSelection(board, Standard::rtf));
    // The failed write must leave no empty rich text entry behind, as a reader could choose it
    // over a usable type.
    EXPECT_TRUE(board.types().isEmpty());

    // The full copy goes on past the failed type: the note payload and the plain text still
    // arrive, in their usual order.
    session.pasteboard.copy();
    EXPECT_EQ(session.host.general.types(), (QStringList{PasteboardType::sectionText(), Standard::string}));
    EXPECT_EQ(session.host.general.string(Standard::string), QStringLiteral("two"));
}

TEST(SectionTextViewPasteboardWritingTests, PlainTextWrittenWithRichTextIsNotRewrittenOnSharedBoards) {
    PasteboardSession session(note({"one", "two"}));
    // The rendered text differs from the selected "two", so the string on the board shows which
    // step wrote it.
    session.pasteboard.setRichTextRendering([](const Section &, SectionController &) {
        return platform::AttributedString(QStringLiteral("rendered"));
    });
    session.select("two");
    for (const QString &name : {platform::Pasteboard::generalName, platform::Pasteboard::dragName}) {
        platform::MemoryPasteboard board(name);
        ASSERT_TRUE(session.pasteboard.writeSelection(board, Standard::rtf));
        // On the general and drag boards, writing rich text has already supplied the plain string.
        // A later request for the string answers false and leaves "rendered" in place.
        EXPECT_FALSE(session.pasteboard.writeSelection(board, Standard::string));
        EXPECT_EQ(board.string(Standard::string), QStringLiteral("rendered"));
    }
    // A board with another name does not get this treatment: the string is written on request and
    // holds the selection itself, "two".
    platform::MemoryPasteboard services(QStringLiteral("services"));
    ASSERT_TRUE(session.pasteboard.writeSelection(services, Standard::rtf));
    EXPECT_TRUE(session.pasteboard.writeSelection(services, Standard::string));
    EXPECT_EQ(services.string(Standard::string), QStringLiteral("two"));
}

TEST(SectionTextViewPasteboardWritingTests, ASelectionStartingInsideAListItemLosesItsBulletInRichTextOnly) {
    using sectioncontrollertest::styled;
    PasteboardSession session(sectioncontrollertest::noteWith(
        {styled("p0", "first item", ParagraphStyle::list(ListStyle::bulleted, 1), 0),
         styled("p1", "second item", ParagraphStyle::list(ListStyle::bulleted, 1), 1)}));
    std::optional<Section> rendered;
    // Keeps the section that is handed to the rendering, so its paragraph styles can be checked
    // before they turn into text.
    session.pasteboard.setRichTextRendering([&](const Section &section, SectionController &) {
        rendered = section;
        return platform::AttributedString(QStringLiteral("x"));
    });
    const qsizetype start = session.text().indexOf(QStringLiteral("item"));
    // The range runs from "item" in the first paragraph to the end of the word "second", which has
    // 6 letters. It therefore starts inside one list item and at the beginning of the text of the
    // next.
    session.view->setSelectedRange({start, session.text().indexOf(QStringLiteral("second")) + 6 - start});
    platform::MemoryPasteboard board;
    ASSERT_TRUE(session.pasteboard.writeSelection(board, Standard::rtf));
    ASSERT_TRUE(rendered) << session.text().toStdString();
    ASSERT_EQ(rendered->paragraphs().size(), 2) << session.text().toStdString();
    // The first item was entered in the middle, so it becomes body text with the same argument 1;
    // the second keeps its bullet.
    EXPECT_EQ(rendered->paragraphs().at(0).paragraphStyle(), ParagraphStyle::body(1));
    EXPECT_EQ(rendered->paragraphs().at(1).paragraphStyle(), ParagraphStyle::list(ListStyle::bulleted, 1));

    // The same selection written as note text keeps the list style of the first paragraph, so the
    // change must be made on a copy meant for the rendering alone.
    ASSERT_TRUE(session.pasteboard.writeSelection(board, PasteboardType::sectionText()));
    const Section payload = Section::withPropertyDictionary(
        *SectionTextPasteboardPayload::sectionDictionary(*board.propertyList(PasteboardType::sectionText())));
    ASSERT_FALSE(payload.paragraphs().isEmpty());
    EXPECT_TRUE(payload.paragraphs().first().paragraphStyle().hasLeadingDecoration());
}

TEST(SectionTextViewPasteboardWritingTests, CutRemovesTheSelectionAfterWritingIt) {
    PasteboardSession session(note({"one", "two"}));
    session.select("two");
    session.pasteboard.cut();
    // The board has the text although the note no longer does, so cut has to write the selection
    // before removing it.
    EXPECT_EQ(session.host.general.string(Standard::string), QStringLiteral("two"));
    EXPECT_FALSE(session.text().contains(QStringLiteral("two")));
    EXPECT_TRUE(session.text().contains(QStringLiteral("one")));
}

TEST(SectionTextViewPasteboardWritingTests, DeleteRemovesTheSelectionOrDeletesToTheLineStart) {
    PasteboardSession session(note({"one", "two"}));
    session.select("two");
    session.pasteboard.deleteSelection();
    EXPECT_FALSE(session.text().contains(QStringLiteral("two")));
    EXPECT_EQ(session.host.deletionsToLineStart, 0);
    // With no selection, delete is passed to the host as a deletion to the start of the line. The
    // recording host only counts it, so the text does not change here.
    session.caretAt(2);
    session.pasteboard.deleteSelection();
    EXPECT_EQ(session.host.deletionsToLineStart, 1);
}

TEST(SectionTextViewPasteboardWritingTests, WithoutAControllerNothingOfTheNoteIsWritten) {
    headlessediting::HeadlessEditor editing;
    // An empty range at 0 makes this an insertion. The text goes straight into the storage and
    // belongs to no note.
    editing.view->getTextStorage()->replaceCharacters({0, 0}, QStringLiteral("loose text"));
    editing.view->setSelectedRange({0, 5});
    RecordingHost host;
    host.editor = editing.editor;
    host.view = editing.view;
    SectionTextViewPasteboard pasteboard(host);
    platform::MemoryPasteboard board;
    // The note payload and the rich text both depend on the controller, while the plain string
    // needs only the view's selection, the 5 characters of "loose".
    EXPECT_FALSE(pasteboard.writeSelection(board, PasteboardType::sectionText()));
    EXPECT_FALSE(pasteboard.writeSelection(board, Standard::rtf));
    EXPECT_TRUE(pasteboard.writeSelection(board, Standard::string));
    EXPECT_EQ(board.string(Standard::string), QStringLiteral("loose"));
    // Asking for the rich text directly gives an empty string here, not an error.
    EXPECT_EQ(pasteboard.richTextForTextSelection().length(), 0);
}

TEST(SectionTextViewPasteboardWritingTests, ServicesAreServedForEveryReadableReturnType) {
    PasteboardSession session(note({"one"}));
    // The first argument is the type the service wants to be sent, the second the type it would
    // return. A readable return type is enough here, even though the sent type is unknown.
    EXPECT_TRUE(session.pasteboard.isValidRequestor(QStringLiteral("application/x-unknown"), Standard::rtf));
    EXPECT_FALSE(session.pasteboard.isValidRequestor(std::nullopt, QStringLiteral("application/x-unknown")));
    // For a type to be sent, the answer depends on the selection: a bare caret has nothing to
    // offer, while the selected "one" does.
    session.caretAt(0);
    EXPECT_FALSE(session.pasteboard.isValidRequestor(Standard::string, std::nullopt));
    session.select("one");
    EXPECT_TRUE(session.pasteboard.isValidRequestor(Standard::string, std::nullopt));
}
