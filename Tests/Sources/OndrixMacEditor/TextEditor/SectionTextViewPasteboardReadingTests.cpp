/*
 * Checks how a note editor takes in content from a pasteboard: which types it accepts, what text
 * they become, and which malformed payloads leave the note as it was. A typical test opens a
 * PasteboardSession on a small note, fills a board, places the caret and then calls paste, which
 * reads the host's general board, or readSelection, which is handed a board and may be told the
 * type. The outcome is read back from the session's text, attributes, paragraphs or attachments.
 * The caret must be placed before the read, because that is where the content goes in.
 */
#include <gtest/gtest.h>
#include "Models/CalendarManagerReminder.h"
#include "Models/InlineStyle.h"
#include "Models/InternalLink.h"
#include "Models/ParagraphStyle.h"
#include "NSItemProvider/PasteboardType.h"
#include "OndrixMacEditor/TextEditor/PasteboardFileAttachment.h"
#include "Platform/Values/Json.h"
#include "OndrixMacEditor/TextEditor/SectionTextPasteboardPayload.h"
#include "Platform/Archiving/KeyedArchive.h"
#include "Platform/TextStyles/RichTextWriter.h"
#include "Platform/TextStyles/TextAttributeName.h"
#include "Sources/OndrixMacEditor/TextEditor/SectionTextViewPasteboardTestSupport.h"

using namespace pasteboardtest;
using sectioncontrollertest::note;
namespace Standard = platform::StandardPasteboardType;

namespace {

/// A copy of the selection, as another view of the program would write it.
std::unique_ptr<platform::MemoryPasteboard> copiedSelection(PasteboardSession &session, const QString &text) {
    // The selection stays on the copied text afterwards, so a caller that wants to paste elsewhere
    // has to move the caret first.
    session.select(text);
    auto board = std::make_unique<platform::MemoryPasteboard>();
    EXPECT_TRUE(session.pasteboard.writeSelectionToPasteboard(*board));
    return board;
}

} // namespace

TEST(SectionTextViewPasteboardReadingTests, PastedNoteTextBecomesNewParagraphs) {
    PasteboardSession session(note({"one", "two"}));
    session.host.general.clearContents();
    // The copy goes to a board of its own and is then moved to the general board type by type, as
    // raw data. Only the bytes travel, just as they would between two views.
    const auto copied = copiedSelection(session, "two");
    for (const QString &type : copied->types())
        session.host.general.setData(*copied->data(type), type);
    // Without this move "two" would still be selected, and the paste could replace it instead of
    // adding a second one.
    session.caretAt(session.text().size());
    session.pasteboard.paste();
    EXPECT_EQ(session.text().count(QStringLiteral("two")), 2) << session.text().toStdString();
    // The paste changed the text view, so the controller has to take the text back into its
    // section before the paragraphs can be inspected.
    session.controller->extractViewSectionFromTextView();
    QSet<QString> identifiers;
    for (const Paragraph &paragraph : session.controller->viewSection()->paragraphs())
        identifiers.insert(paragraph.identifier());
    // A set drops duplicates. If the pasted paragraph had kept the identifier of the one it was
    // copied from, the set would be smaller than the list of paragraphs.
    EXPECT_EQ(identifiers.size(), session.controller->viewSection()->paragraphs().size());
    EXPECT_FALSE(session.delegate->edits.isEmpty());
}

TEST(SectionTextViewPasteboardReadingTests, NoteTextNamingUnsafeStoresOrBlobsIsRefused) {
    PasteboardSession session(note({"one"}));
    const QString before = session.text();
    Section pasted = note({"evil"});
    // Wraps a section in the same payload that copying uses and offers it under the note text
    // type. The two attempts below therefore differ only in the store identifier.
    const auto attempt = [&](const Section &section) {
        platform::MemoryPasteboard board;
        board.setPropertyList(*SectionTextPasteboardPayload::propertyList(section.propertyDictionary()),
                              PasteboardType::sectionText());
        return session.pasteboard.readSelection(board, PasteboardType::sectionText());
    };
    // A store identifier that climbs out of its folder like a relative path makes the whole
    // payload unacceptable, even though its paragraph is well formed.
    pasted.setStoreIdentifier(QStringLiteral("../../elsewhere"));
    EXPECT_FALSE(attempt(pasted));
    EXPECT_EQ(session.text(), before);

    // S1 is the store that PasteboardSession creates. The same paragraph now goes in, which shows
    // that the refusal above was due to the identifier and not to the content.
    pasted.setStoreIdentifier(QStringLiteral("S1"));
    EXPECT_TRUE(attempt(pasted));
    EXPECT_TRUE(session.text().contains(QStringLiteral("evil")));
}

TEST(SectionTextViewPasteboardReadingTests, MalformedNoteTextIsRefused) {
    PasteboardSession session(note({"one"}));
    const QString before = session.text();
    // Each payload is wrong one level deeper than the one before: a list in place of the
    // dictionary, a string in place of the paragraph list, content that is no archive, and content
    // that is a proper archive but holds the number 42 instead of text.
    const QVariant payloads[] = {
        QVariantList{QVariantMap{}},
        QVariantMap{{"paragraphs", QStringLiteral("not a list")}},
        QVariantMap{{"paragraphs", QVariantList{QVariantMap{{"content", QByteArray("not an archive")}}}}},
        QVariantMap{{"paragraphs", QVariantList{QVariantMap{{"content", platform::KeyedArchive::archivedData(42)}}}}},
    };
    for (const QVariant &payload : payloads) {
        platform::MemoryPasteboard board;
        board.setPropertyList(payload, PasteboardType::sectionText());
        EXPECT_FALSE(session.pasteboard.readSelection(board, PasteboardType::sectionText()));
    }
    // These bytes cannot even be decoded as a property list, so they are set as raw data;
    // setPropertyList would have encoded them properly.
    platform::MemoryPasteboard garbage;
    garbage.setData("{ not a property list", PasteboardType::sectionText());
    EXPECT_FALSE(session.pasteboard.readSelection(garbage, PasteboardType::sectionText()));
    // One comparison after all the attempts is enough, since text inserted by any of them would
    // still be there.
    EXPECT_EQ(session.text(), before);
}

TEST(SectionTextViewPasteboardReadingTests, AWholeNoteIsForwardedAndNeverRead) {
    PasteboardSession session(note({"one"}));
    // The board offers a whole note and plain text together. The whole note decides the outcome:
    // the text beside it must not be pasted in its place.
    session.host.general.setString(QStringLiteral("x"), PasteboardType::section());
    session.host.general.setString(QStringLiteral("text"), Standard::string);
    session.pasteboard.paste();
    EXPECT_EQ(session.host.forwarded, QStringList{"paste:"});
    // The recording host answers by default that nobody performed the forwarded action, and the
    // paste then ends in a single beep.
    EXPECT_EQ(session.host.beeps, 1);
    // Asking for the string type by name makes no difference while the board also holds a whole
    // note.
    EXPECT_FALSE(session.pasteboard.readSelection(session.host.general, Standard::string));
    EXPECT_FALSE(session.text().contains(QStringLiteral("text")));
}

TEST(SectionTextViewPasteboardReadingTests, PlainAndRichTextArePastedAtTheCaret) {
    PasteboardSession session(note({"one"}));
    session.host.general.setString(QStringLiteral("XY"), Standard::string);
    // Position 1 lies between "o" and "ne", so inserting "XY" gives "oXYne".
    session.caretAt(1);
    session.pasteboard.paste();
    EXPECT_TRUE(session.text().startsWith(QStringLiteral("oXYne"))) << session.text().toStdString();

    // The general board still holds "XY", so the rich text gets a separate board. No type is named
    // in the read below, which leaves the choice to the pasteboard object; at position 0 "RT"
    // gives "RToXYne".
    platform::MemoryPasteboard rich;
    rich.setData(platform::richTextDocument(platform::AttributedString(QStringLiteral("RT"))), Standard::rtf);
    session.caretAt(0);
    EXPECT_TRUE(session.pasteboard.readSelection(rich));
    EXPECT_TRUE(session.text().startsWith(QStringLiteral("RToXYne"))) << session.text().toStdString();
}

TEST(SectionTextViewPasteboardReadingTests, PastingAtTheCaretTakesThatParagraphsIdentifier) {
    PasteboardSession session(note({"one"}));
    const QString key = rawValue(InlineMetadata::AttributeKey::paragraphIdentifier);
    // The caret stands inside "one", so the typing attributes should take the paragraph identifier
    // that the character at index 1 carries.
    session.caretAt(1);
    session.pasteboard.paste();   // an empty board: only the typing attributes change
    EXPECT_EQ(session.view->typingAttributes().value(key),
              session.view->getTextStorage()->attribute(key, 1));
    // Two missing values would also compare equal above, so the key has to be shown to be present
    // as well.
    EXPECT_TRUE(session.view->typingAttributes().contains(key));
    // No character follows the caret at the end of the text. The key that was present a moment ago
    // must be gone, or text typed here would be counted to the earlier paragraph.
    session.caretAt(session.text().size());
    session.pasteboard.paste();
    EXPECT_FALSE(session.view->typingAttributes().contains(key));
}

TEST(SectionTextViewPasteboardReadingTests, PasteAsPlainTextReadsOnlyTheStringOrBeeps) {
    PasteboardSession session(note({"one"}));
    session.caretAt(0);
    // The general board is still empty here, so there is no string to read and the host beeps
    // once.
    session.pasteboard.pasteAsPlainText();
    EXPECT_EQ(session.host.beeps, 1);
    // The two forms carry different letters, so the result tells which one was read: "Pone" comes
    // from the string, while "Rone" would mean that the rich text was used.
    session.host.general.setData(platform::richTextDocument(platform::AttributedString(QStringLiteral("R"))),
                                 Standard::rtf);
    session.host.general.setString(QStringLiteral("P"), Standard::string);
    session.pasteboard.pasteAsPlainText();
    EXPECT_TRUE(session.text().startsWith(QStringLiteral("Pone")));
}

TEST(SectionTextViewPasteboardReadingTests, WithoutAControllerStandardTextIsNotRead) {
    // This editor has no section controller. The host is wired by hand in the way
    // PasteboardSession does it, and editing is declared first so that it outlives the host, which
    // holds the editor only weakly.
    headlessediting::HeadlessEditor editing;
    RecordingHost host;
    host.editor = editing.editor;
    host.view = editing.view;
    SectionTextViewPasteboard pasteboard(host);
    platform::MemoryPasteboard board;
    // All three types are really on the board, so a refusal below cannot be explained by missing
    // data. Plain text is refused too, although writing it works without a controller.
    board.setString(QStringLiteral("text"), Standard::string);
    board.setString(QStringLiteral("<b>html</b>"), Standard::html);
    board.setData(platform::richTextDocument(platform::AttributedString(QStringLiteral("R"))), Standard::rtf);
    for (const QString &type : {Standard::string, Standard::html, Standard::rtf})
        EXPECT_FALSE(pasteboard.readSelection(board, type)) << type.toStdString();
}

TEST(SectionTextViewPasteboardReadingTests, ALinkShowsItsTitleOrTheURLAsUsersReadIt) {
    const struct {
        QString mozillaURL;
        QString expectedText;
    } cases[] = {
        {QStringLiteral("https://example.com/page\nThe Page"), QStringLiteral("The Page")},
        {QStringLiteral("https://example.com/page/"), QStringLiteral("example.com/page")},
    };
    // Each case gets a fresh session, as the link from an earlier case would otherwise still stand
    // in the text.
    for (const auto &c : cases) {
        PasteboardSession session(note({"one"}));
        platform::MemoryPasteboard board;
        board.setString(c.mozillaURL, Standard::mozillaURL);
        session.caretAt(0);
        ASSERT_TRUE(session.pasteboard.readSelection(board));
        EXPECT_TRUE(session.text().startsWith(c.expectedText)) << session.text().toStdString();
    }
    // A web address in a URL list is a link too, titled from its titled form.
    PasteboardSession session(note({"one"}));
    platform::MemoryPasteboard browser;
    // The board carries the same address twice, once in a URL list without a title and once with a
    // title. The titled type has to be preferred, or the link would show the bare address.
    browser.setURLs({QUrl(QStringLiteral("https://example.com/x"))});
    browser.setString(QStringLiteral("https://example.com/x\nTitled"), Standard::mozillaURL);
    EXPECT_EQ(session.pasteboard.preferredReadableType(browser), Standard::mozillaURL);
    session.caretAt(0);
    ASSERT_TRUE(session.pasteboard.readSelection(browser));
    EXPECT_TRUE(session.text().startsWith(QStringLiteral("Titled"))) << session.text().toStdString();
}

TEST(SectionTextViewPasteboardReadingTests, RemindersArePastedOnlyOneAtATime) {
    PasteboardSession session(note({"one"}));
    const QString before = session.text();
    // Exactly one dictionary in a list is accepted. Refused are an empty list, a list of two, a
    // dictionary without the list around it, and a list whose one entry is a string.
    const QVariant payloads[] = {QVariantList{}, QVariantList{QVariantMap{}, QVariantMap{}}, QVariantMap{},
                                 QVariantList{QStringLiteral("not a dictionary")}};
    for (const QVariant &payload : payloads) {
        platform::MemoryPasteboard board;
        board.setPropertyList(payload, PasteboardType::reminder());
        EXPECT_FALSE(session.pasteboard.readSelection(board, PasteboardType::reminder()));
    }
    EXPECT_EQ(session.text(), before);

    // One reminder becomes a token of a new tag identifier each time.
    platform::MemoryPasteboard board;
    board.setPropertyList(QVariantList{CalendarManagerReminder().propertyDictionary()}, PasteboardType::reminder());
    QStringList identifiers;
    // Both rounds paste the same unchanged board, so a difference between the two tokens can only
    // come from the paste itself.
    for (int paste = 0; paste < 2; ++paste) {
        session.caretAt(0);
        ASSERT_TRUE(session.pasteboard.readSelection(board, PasteboardType::reminder()));
    }
    const auto storage = session.view->getTextStorage();
    const QString key = rawValue(InlineMetadata::AttributeKey::reminder);
    // A run counts only if its value decodes to metadata with a reminder payload, and an
    // identifier is kept once. Two tokens sharing an identifier would therefore give 1 instead of
    // the expected 2.
    storage->enumerateAttribute(key, storage->wholeRange(), {}, [&](const QVariant &value, platform::Range, bool &) {
        if (const auto metadata = InlineMetadata::withStringAttributeValue({key, value}))
            if (metadata->reminderPayload() && !identifiers.contains(metadata->reminderPayload()->identifier))
                identifiers.append(metadata->reminderPayload()->identifier);
    });
    EXPECT_EQ(identifiers.size(), 2) << session.text().toStdString();
}

TEST(SectionTextViewPasteboardReadingTests, AnInternalLinkIsPastedOnlyWhenItNamesOne) {
    PasteboardSession session(note({"one"}));
    platform::MemoryPasteboard refused;
    // A title alone does not make a link: with a type that is not recognised the dictionary is
    // refused.
    refused.setPropertyList(QVariantMap{{"type", "nothing known"}, {"title", "T"}}, PasteboardType::internalLink());
    EXPECT_FALSE(session.pasteboard.readSelection(refused));
    platform::MemoryPasteboard board;
    // This test creates no note N9. The dictionary is enough for the paste, and the visible text
    // is the link's own title.
    board.setPropertyList(InternalLink::section(QStringLiteral("Linked note"), QStringLiteral("N9")).propertyDictionary(),
                          PasteboardType::internalLink());
    session.caretAt(0);
    ASSERT_TRUE(session.pasteboard.readSelection(board));
    EXPECT_TRUE(session.text().startsWith(QStringLiteral("Linked note"))) << session.text().toStdString();
}

TEST(SectionTextViewPasteboardReadingTests, APastedAttachmentIsStoredUnderNewIdentifiersEachTime) {
    PasteboardSession session(note({"one"}));
    // The folder deletes its files when it goes out of scope, so it has to live until both pastes
    // have read the file.
    const QTemporaryDir folder;
    const QString path = fileOfSize(folder, QStringLiteral("notes.txt"), 5);
    platform::MemoryPasteboard board;
    board.setData(PasteboardFileAttachment(QUrl::fromLocalFile(path), attachmentInfo("notes.txt")).archivedData(),
                  PasteboardType::fileAttachment());
    session.caretAt(0);
    ASSERT_TRUE(session.pasteboard.readSelection(board, PasteboardType::fileAttachment()));
    // A paste moves the caret behind what it inserted, so it is put back to the start before the
    // same board is read again.
    session.caretAt(0);
    ASSERT_TRUE(session.pasteboard.readSelection(board, PasteboardType::fileAttachment()));
    const QList<InlineMetadata::AttachmentInfo> attachments = session.attachments();
    ASSERT_EQ(attachments.size(), 2);
    // The archive names the same attachment and blob both times. Keeping those identifiers would
    // make the two pasted attachments share one stored file.
    EXPECT_NE(attachments.at(0).identifier(), attachments.at(1).identifier());
    EXPECT_NE(attachments.at(0).blobIdentifier(), attachments.at(1).blobIdentifier());
    for (const auto &attachment : attachments) {
        // A1 is the identifier inside the archive, so the pasted attachment must not carry it
        // over, while the name is kept.
        EXPECT_NE(attachment.identifier(), QStringLiteral("A1"));
        EXPECT_EQ(attachment.name(), QStringLiteral("notes.txt"));
        // A URL for the new blob identifier shows that the controller can find a file stored for
        // it.
        EXPECT_TRUE(session.controller->fileURL(attachment.blobIdentifier()));
    }
}

TEST(SectionTextViewPasteboardReadingTests, AnAttachmentWhoseFileCannotBeStoredIsNotInserted) {
    PasteboardSession session(note({"one"}));
    const QString before = session.text();
    platform::MemoryPasteboard board;
    // The archive is well formed and only the file it points to is absent, so the refusal comes
    // from storing the file and not from reading the archive. Nothing may be inserted before the
    // file is stored, or the text would hold an attachment without content.
    board.setData(PasteboardFileAttachment(QUrl::fromLocalFile(QStringLiteral("/nonexistent/file.txt")),
                                           attachmentInfo("file.txt"))
                      .archivedData(),
                  PasteboardType::fileAttachment());
    session.caretAt(0);
    EXPECT_FALSE(session.pasteboard.readSelection(board, PasteboardType::fileAttachment()));
    EXPECT_EQ(session.text(), before);
    EXPECT_TRUE(session.attachments().isEmpty());
}

TEST(SectionTextViewPasteboardReadingTests, OnlyTheAttachmentShapeIsUnarchived) {
    const InlineMetadata::AttachmentInfo info = attachmentInfo("a.txt");
    // The test does not create this file; unarchiving judges the shape of the data and not whether
    // the file exists.
    const QUrl file = QUrl::fromLocalFile(QStringLiteral("/tmp/a.txt"));
    EXPECT_TRUE(PasteboardFileAttachment::unarchived(PasteboardFileAttachment(file, info).archivedData()));
    const QByteArray json = platform::writeJson(info.encoded());
    QByteArray padded = json;
    // The blanks go in behind the opening brace, where JSON allows them, so the text stays valid
    // and only its length breaks the limit.
    padded.insert(1, QByteArray(PasteboardFileAttachment::maximumAttachmentInfoSize, ' '));
    // A dictionary built by hand from the two expected keys is accepted. This is the baseline from
    // which the shapes below depart.
    EXPECT_TRUE(PasteboardFileAttachment::unarchived(
        platform::KeyedArchive::archivedData(QVariantMap{{"fileURL", file.toString()}, {"attachmentInfo", json}})));
    // Most shapes depart from that baseline in one point: a web address instead of a file,
    // incomplete or unreadable attachment information, a dictionary where bytes are expected, a
    // missing key or an extra one. The last is a list instead of a dictionary.
    const QVariant shapes[] = {
        QVariantMap{{"fileURL", "https://example.com/a.txt"}, {"attachmentInfo", json}},
        QVariantMap{{"fileURL", file.toString()}, {"attachmentInfo", platform::writeJson(QVariantMap{{"identifier", "x"}})}},
        QVariantMap{{"fileURL", file.toString()}, {"attachmentInfo", QByteArray("{not json")}},
        QVariantMap{{"fileURL", file.toString()}, {"attachmentInfo", info.encoded()}},   // not data
        QVariantMap{{"fileURL", file.toString()}, {"attachmentInfo", padded}},           // too large
        QVariantMap{{"fileURL", file.toString()}},
        QVariantMap{{"fileURL", file.toString()}, {"attachmentInfo", json}, {"extra", 1}},
        QVariantList{file.toString()},
    };
    for (const QVariant &shape : shapes)
        EXPECT_FALSE(PasteboardFileAttachment::unarchived(platform::KeyedArchive::archivedData(shape)));
    // The shapes above are all proper archives with unsuitable content; these bytes are no archive
    // at all and must also give an empty result.
    EXPECT_FALSE(PasteboardFileAttachment::unarchived("garbage"));
}

TEST(SectionTextViewPasteboardReadingTests, APastedWebPageKeepsItsStructureNotItsSource) {
    PasteboardSession session(note({"one"}));
    session.caretAt(0);
    platform::MemoryPasteboard board;
    board.setData(QByteArray("<html><body><h2>Steps</h2><ul><li>first</li><li>second</li></ul>"
                             "<p>see <a href=\"https://x.test/\">the site</a> &amp; <b>more</b></p></body></html>"),
                  Standard::html);
    ASSERT_TRUE(session.pasteboard.readSelection(board, Standard::html));
    // A tag bracket in the text would mean that the page's source was pasted instead of its
    // content.
    EXPECT_FALSE(session.text().contains(QLatin1Char('<'))) << session.text().toStdString();

    QStringList styles;
    bool bold = false;
    for (const Paragraph &paragraph : session.controller->viewSection()->paragraphs()) {
        const ParagraphStyle style = paragraph.paragraphStyle();
        // Each paragraph is noted as the number of its style case, a colon and its text, so one
        // list comparison covers order, style and content. The numbers follow the order of the
        // enum, so reordering it changes the expected strings.
        styles.append(QString::number(int(style.styleCase())) + QLatin1Char(':') + paragraph.contentText().string());
        const platform::AttributedString text = paragraph.contentText();
        // One bold character anywhere is enough. The strings above carry no attributes, so the
        // inline style needs this separate check.
        for (qsizetype index = 0; index < text.length(); ++index)
            bold = bold || text.attributes(index).contains(rawValue(InlineStyle::bold));
    }
    // The page's last paragraph joins the note's text that stood after the caret.
    EXPECT_EQ(styles, QStringList({QStringLiteral("1:Steps"), QStringLiteral("2:first"), QStringLiteral("2:second"),
                                   QStringLiteral("0:see the site & moreone")}));
    EXPECT_TRUE(bold);
}
