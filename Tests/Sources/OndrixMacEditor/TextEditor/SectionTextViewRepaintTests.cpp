/*
 * Drives a live text view through edits and checks that the paint events it receives afterwards
 * cover the characters that moved or changed. A test lets the view settle, puts an event filter on
 * the viewport, makes one edit, settles again and subtracts the recorded region from the expected
 * glyph rectangles. The filter has to go on after the earlier painting is done: a late paint of
 * the old state would count towards the region and hide a missing repaint. Rectangles come from
 * the view's mirror document and are shifted by the text container's origin to match the
 * viewport's coordinates.
 */
#include <QApplication>
#include <QFile>
#include <QPaintEvent>
#include <QRegion>
#include <QTemporaryDir>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <functional>
#include <gtest/gtest.h>
#include "Models/Attachment.h"
#include "Models/InlineMetadata.h"
#include "OndrixMacEditor/TextEditor/TextDocumentMirror.h"
#include "OndrixMacEditor/TextEditor/MacSectionStyleSheet.h"
#include "OrvexFoundation/Core/StringAttribute.h"
#include "Platform/Values/AttributedString.h"
#include "Sources/OndrixMacEditor/TextEditor/TextEditorTestSupport.h"
#include "LibraryManager/Components/BucketManager/Store.h"
#include "Modules/Library/Controllers/SectionList/SectionControllerTestSupport.h"
#include "TextTransformation/StyleSheets/ReadableBlobRepository.h"

// What the view paints after an edit: the region painted must hold every
// character the edit changed, or the screen shows the old text until
// something else repaints it.

using namespace ondrix;
using platform::Range;

namespace {

/// Collects the regions a widget paints.
class PaintedRegion : public QObject {
public:
    // Qt drops an event filter when the filter object is destroyed, so a recorder made inside a
    // loop starts empty and stops listening at the end of its round.
    explicit PaintedRegion(QWidget *widget) { widget->installEventFilter(this); }
    // The union of the painted regions since construction, in the widget's own coordinates; it
    // only grows, so use a new object for each edit to be judged.
    QRegion region;

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Paint)
            region += static_cast<QPaintEvent *>(event)->region();
        // False passes the event on to the widget, which still has to paint itself.
        return false;
    }
};

/// The one file every blob of the note stands for.
class RepaintBlobs : public ReadableBlobRepository {
public:
    explicit RepaintBlobs(QString path) : m_path(std::move(path)) {}
    // The identifier is ignored, so the note's "B1" finds the file although nothing was ever
    // stored under that name.
    std::optional<QUrl> fileURL(const QString &) override { return QUrl::fromLocalFile(m_path); }

private:
    QString m_path;
};

/// A delegate whose store takes the imported files.
class RepaintImportingDelegate : public sectioncontrollertest::RecordingDelegate {
public:
    // Has to be set before a file is imported; the same store must also back the style sheet, or
    // the card's blob could not be looked up.
    std::shared_ptr<Store> store;
    std::shared_ptr<BlobSink> sectionTextViewEditorStoreForBlobImport() override { return store; }
};

/// The sheet whose blobs are the files of one store.
class RepaintStoreBlobs : public ReadableBlobRepository {
public:
    explicit RepaintStoreBlobs(std::shared_ptr<Store> store) : m_store(std::move(store)) {}
    // Looks the blob up by its identifier, unlike the fixed path above, because the test does not
    // know which identifier the import gives the file.
    std::optional<QUrl> fileURL(const QString &forBlobIdentifiedBy) override { return m_store->blobURL(forBlobIdentifiedBy); }

private:
    std::shared_ptr<Store> m_store;
};

/// "Packing list " followed by a file attachment shown as a card, in the
/// note's own form (the attachment's description on its character).
Section repaintCardNote() {
    const InlineMetadata::AttachmentInfo info(QStringLiteral("A1"), QStringLiteral("B1"), QStringLiteral("list.txt"),
                                              QStringLiteral("text/plain"),
                                              Attachment::DisplayStyle::thumbnailWithDetails,
                                              Attachment::DisplaySize::small, false, QStringLiteral("list.txt"), 17);
    const orvex::StringAttribute attribute = InlineMetadata::attachment(info).stringAttributeValue();
    // Thirteen characters, which puts the card at index 13 of this paragraph. The tests still
    // search for the card in the view's string, so they do not depend on that number.
    platform::MutableAttributedString text(QStringLiteral("Packing list "));
    // U+FFFC, the object replacement character, is the single character that stands for the
    // attachment; the attribute on it carries the description.
    text.append(platform::AttributedString(QString(QChar(0xFFFC)), {{attribute.key(), attribute.value()}}));
    Paragraph paragraph = Paragraph::withText(text, ParagraphStyle());
    paragraph.setIdentifier(QStringLiteral("P0"));
    Paragraph after = Paragraph::withText(platform::AttributedString(QStringLiteral("and more")), ParagraphStyle());
    after.setIdentifier(QStringLiteral("P1"));
    after.setPriority(1);
    Section section;
    section.setIdentifier(QStringLiteral("N1"));
    section.setStoreIdentifier(QStringLiteral("S1"));
    section.setParagraphs({paragraph, after});
    return section;
}

} // namespace

TEST(SectionTextViewRepaint, TextTypedRightAfterAnAttachmentCardIsPaintedAtOnce) {
    // Declared first so that it is destroyed last: the folder and its file are deleted only after
    // the session that shows the file is gone.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("list.txt"));
    {
        // The inner scope closes the file, which flushes the text to disk before anything reads
        // it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("tent, stove, maps");
    }
    const auto blobs = std::make_shared<RepaintBlobs>(path);
    texteditortest::QtSession session(repaintCardNote(), QSize(500, 400));
    // The sheet goes in before the note is written to the view, so that the card is built with a
    // sheet that can find its file.
    session.editor->setSectionStyleSheet(std::make_shared<MacSectionStyleSheet>(std::weak_ptr<CalendarRepository>(), blobs));
    session.controller->populateTextViewWithViewSection();
    session.settle();
    SectionTextView &view = *session.view;
    // The result is -1 when the note came out without a card, which the next check catches before
    // the index is used.
    const qsizetype card = view.string().indexOf(QChar(0xFFFC));
    ASSERT_GE(card, 0) << view.string().toStdString();

    for (const QString &typed : {QStringLiteral("x"), QStringLiteral("y")}) {
        // The caret returns to the spot behind the card in both rounds, so "y" goes in front of
        // the "x" from the first round and both are tested directly against the card.
        view.setSelectedTextRange(Range(card + 1, 0));
        session.settle();
        // Created after the settle, so that the repaint caused by moving the caret is not counted
        // as the keystroke's.
        PaintedRegion painted(view.viewport());
        session.type(typed);
        session.settle();
        const qsizetype at = view.string().indexOf(typed, card + 1);
        ASSERT_GT(at, card) << view.string().toStdString();
        // The rectangle is rounded outwards and then cut by one pixel on each side, so that
        // rounding at the edges cannot fail the test. A glyph from 20.4 to 27.6 becomes 20 to 28,
        // then 21 to 27.
        const QRect glyph =
            view.mirror().boundingRect(at).translated(view.textContainerOrigin()).toAlignedRect().adjusted(1, 1, -1, -1);
        // An empty rectangle would leave nothing to subtract from, and the next expectation would
        // pass without testing anything.
        ASSERT_FALSE(glyph.isEmpty());
        // What is left after the subtraction is the unpainted part of the glyph, so a single
        // missed pixel fails the test.
        EXPECT_TRUE((QRegion(glyph) - painted.region).isEmpty())
            << "the character " << typed.toStdString() << " typed after the card is painted with the keystroke";
    }
}

// Sharing a file puts its card at the insertion point; what is typed next
// lands right behind the card.
TEST(SectionTextViewRepaint, TextTypedRightAfterAnInsertedCardIsPaintedAtOnce) {
    // Holds both the file to share and the store's own path, so it has to outlive the store and
    // the session declared below.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("list.txt"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("tent, stove, maps");
    }
    auto store = std::make_shared<Store>(QUrl::fromLocalFile(folder.filePath(QStringLiteral("N.ondrix-document"))),
                                         std::nullopt);
    auto delegate = std::make_shared<RepaintImportingDelegate>();
    // One store serves both sides: the delegate offers it for the import, and the style sheet
    // below reads the card's file from it.
    delegate->store = store;
    texteditortest::QtSession session(texteditortest::bodyNote({QStringLiteral("Packing list ")}), QSize(500, 400));
    session.editor->setSectionStyleSheet(
        std::make_shared<MacSectionStyleSheet>(std::weak_ptr<CalendarRepository>(), std::make_shared<RepaintStoreBlobs>(store)));
    session.editor->setDelegate(delegate);
    SectionTextView &view = *session.view;
    // An empty range at the end of the text, so the card is inserted there and replaces nothing.
    view.setSelectedTextRange(Range(view.string().size(), 0));
    session.settle();
    ASSERT_TRUE(session.editor->replaceSelection(path, Attachment::DisplayStyle::thumbnailWithDetails,
                                                 Attachment::DisplaySize::small));
    // The card came in through the editor and not through a key event, so the view is brought up
    // to date before its string is searched.
    view.refreshIfModelChanged();
    session.settle();
    const qsizetype card = view.string().indexOf(QChar(0xFFFC));
    ASSERT_GE(card, 0);
    // Typing with the caret on or before the card would put the letters in front of it. With the
    // card at 13, a caret at 13 is moved to 14, and one already at 14 stays.
    if (view.selectedTextRange().location <= card) {
        view.setSelectedTextRange(Range(card + 1, 0));
        session.settle();
    }

    // The caret is left alone between the rounds here, so "Q" follows "Z" as in ordinary typing.
    // Neither capital occurs in the note, so the search from the end finds the typed letter.
    for (const QString &typed : {QStringLiteral("Z"), QStringLiteral("Q")}) {
        PaintedRegion painted(view.viewport());
        session.type(typed);
        session.settle();
        const qsizetype at = view.string().lastIndexOf(typed);
        ASSERT_GT(at, card) << view.string().toStdString();
        const QRect glyph =
            view.mirror().boundingRect(at).translated(view.textContainerOrigin()).toAlignedRect().adjusted(1, 1, -1, -1);
        ASSERT_FALSE(glyph.isEmpty());
        EXPECT_TRUE((QRegion(glyph) - painted.region).isEmpty())
            << "the character " << typed.toStdString() << " typed after the inserted card is painted with the keystroke";
    }
}

// The editor and its controller rewrite the paragraph around a card after a
// keystroke, in the text itself and not through the view: the view still
// shows the rewritten paragraph without waiting for another event.
TEST(SectionTextViewRepaint, AParagraphRewrittenBesideTheViewIsPaintedWithoutAnotherEvent) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("list.txt"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("tent, stove, maps");
    }
    texteditortest::QtSession session(repaintCardNote(), QSize(500, 400));
    session.editor->setSectionStyleSheet(
        std::make_shared<MacSectionStyleSheet>(std::weak_ptr<CalendarRepository>(), std::make_shared<RepaintBlobs>(path)));
    session.controller->populateTextViewWithViewSection();
    session.settle();
    SectionTextView &view = *session.view;
    const qsizetype card = view.string().indexOf(QChar(0xFFFC));
    ASSERT_GE(card, 0);

    // Both edits insert behind the card, so the index captured in the lambdas stays right for the
    // second case. The capitals are absent from the note and mark each edit's own result.
    const struct {
        const char *name;
        std::function<void(platform::MutableAttributedString &)> edit;
        QString shown;
    } cases[] = {
        {"characters behind the card", [&](auto &text) { text.replaceCharacters(Range(card + 1, 0), QStringLiteral("W")); },
         QStringLiteral("W")},
        {"the whole text", [&](auto &text) {
             // Editing a copy and setting it back reaches the storage as a replacement of the
             // whole text, not as a small change at one place.
             platform::MutableAttributedString copy(text);
             copy.replaceCharacters(Range(card + 1, 0), QStringLiteral("K"));
             text.setAttributedString(copy);
         }, QStringLiteral("K")},
    };
    for (const auto &c : cases) {
        PaintedRegion painted(view.viewport());
        // Goes straight to the storage; no key or input event reaches the view, so the repaint has
        // to follow from the text change itself.
        c.edit(*view.textStorage());
        session.settle();
        const qsizetype at = view.string().indexOf(c.shown, card + 1);
        ASSERT_GT(at, card) << c.name;
        const QRect glyph =
            view.mirror().boundingRect(at).translated(view.textContainerOrigin()).toAlignedRect().adjusted(1, 1, -1, -1);
        ASSERT_FALSE(glyph.isEmpty()) << c.name;
        EXPECT_TRUE((QRegion(glyph) - painted.region).isEmpty()) << c.name << ": painted without another event";
        // Painting the right area is not enough: the mirror document must also hold the same text
        // as the storage after an edit made beside the view.
        EXPECT_TRUE(view.mirror().matchesModel()) << c.name;
    }
}

TEST(SectionTextViewRepaint, AKeystrokeInALongParagraphPaintsFromTheLineBeforeItsOwnDown) {
    QStringList words;
    for (int word = 0; word < 80; ++word)
        words.append(QStringLiteral("word%1").arg(word));
    texteditortest::QtSession session(texteditortest::bodyNote({words.join(QLatin1Char(' '))}), QSize(400, 600));
    SectionTextView &view = *session.view;
    const QTextBlock block = view.mirror().document().firstBlock();
    ASSERT_GT(block.layout()->lineCount(), 6) << "the paragraph wraps over many lines";
    // Lines count from 0, so index 4 is the fifth line, with room above it for a line that must be
    // painted and one that must not.
    const QTextLine fifth = block.layout()->lineAt(4);
    // A line's start is relative to its block, so the block's position is added. The extra 2 puts
    // the caret inside the line's first word, since the words have at least five characters.
    view.setSelectedTextRange(Range(block.position() + fifth.textStart() + 2, 0));
    session.settle();
    PaintedRegion painted(view.viewport());
    session.type(QStringLiteral("x"));
    session.settle();

    // The block is fetched again on each call because the keystroke may have laid the paragraph
    // out anew. A line's rectangle is relative to its block, hence the two offsets.
    const auto lineInView = [&view](int number) {
        const QTextBlock shown = view.mirror().document().firstBlock();
        const QRectF blockRect = view.mirror().document().documentLayout()->blockBoundingRect(shown);
        return shown.layout()->lineAt(number).rect().translated(blockRect.topLeft() + view.textContainerOrigin()).toAlignedRect();
    };
    // The caret stands behind the typed character, so the character itself is one position before
    // it.
    const QRect typed = view.mirror()
                            .boundingRect(view.selectedTextRange().location - 1)
                            .translated(view.textContainerOrigin())
                            .toAlignedRect()
                            .adjusted(1, 1, -1, -1);
    EXPECT_TRUE((QRegion(typed) - painted.region).isEmpty()) << "the typed character is painted";
    EXPECT_TRUE((QRegion(lineInView(3).adjusted(1, 1, -1, -1)) - painted.region).isEmpty())
        << "the line before the edit's, which a deletion may pull a word back onto, is painted";
    EXPECT_FALSE(painted.region.intersects(lineInView(1).adjusted(0, 1, 0, -1)))
        << "lines well above the edit are left as they are";
}

// A keystroke that changes the text's height (its paragraph wraps onto one
// more line, or gives one back) moves everything below it: all of that is
// painted again; typing leaves the paragraphs above, which did not move, as
// they are.
TEST(SectionTextViewRepaint, AKeystrokeThatChangesTheHeightPaintsEverythingBelowIt) {
    QStringList paragraphs;
    for (int index = 0; index < 12; ++index)
        paragraphs.append(QStringLiteral("Paragraph %1 of the note").arg(index));
    texteditortest::QtSession session(texteditortest::bodyNote(paragraphs), QSize(400, 600));
    SectionTextView &view = *session.view;
    const QString edited = QStringLiteral("Paragraph 5 of the note");
    // The caret goes to the end of paragraph 5, so paragraphs 6 to 11 lie below the edit and have
    // to move with it.
    view.setSelectedTextRange(Range(view.string().indexOf(edited) + edited.size(), 0));
    session.settle();
    // The spare 60 pixels leave room for one more line without scrolling; a scroll would move the
    // paragraphs above as well and spoil the check on them.
    ASSERT_LT(view.mirror().usedHeight() + 60, view.viewport()->height()) << "the whole note is in view";

    // Reads the positions at the time of the call, so after a keystroke it gives the places the
    // characters moved to.
    const auto glyphsInView = [&view](const QString &paragraph) {
        const qsizetype at = view.string().indexOf(paragraph);
        QRegion glyphs;
        for (qsizetype index = at; index < at + paragraph.size(); ++index)
            glyphs += view.mirror().boundingRect(index).translated(view.textContainerOrigin()).toAlignedRect().adjusted(1, 1, -1, -1);
        return glyphs;
    };
    // The order matters: deleting starts from the wrapped paragraph that the typing case leaves
    // behind.
    const struct {
        const char *name;
        int key;
        QString text;
        // Set for typing alone; nothing is asserted about the paragraphs above when a deletion
        // takes a line back.
        bool leavesTheTopAlone;
    } cases[] = {
        {"typing wraps the paragraph onto a new line", Qt::Key_A, QStringLiteral("x"), true},
        {"deleting takes the new line back", Qt::Key_Backspace, QString(), false},
    };
    for (const auto &c : cases) {
        bool changed = false;
        // The limit of 200 keystrokes ends the loop if the height never changes; otherwise it
        // stops at the first keystroke that changes it.
        for (int keystroke = 0; keystroke < 200 && !changed; ++keystroke) {
            const qreal height = view.mirror().usedHeight();
            // A new recorder for each keystroke keeps the paints of earlier ones, which did not
            // change the height, out of the result.
            PaintedRegion painted(view.viewport());
            session.key(c.key, {}, c.text);
            session.settle();
            changed = view.mirror().usedHeight() != height;
            if (!changed)
                continue;
            for (int index = 6; index < 12; ++index) {
                // The " of" after the number keeps a search for paragraph 1 from stopping at
                // paragraph 10 or 11.
                const QString below = QStringLiteral("Paragraph %1 of the note").arg(index);
                EXPECT_TRUE((glyphsInView(below) - painted.region).isEmpty())
                    << c.name << ": " << below.toStdString() << " moved and is painted";
            }
            if (c.leavesTheTopAlone) {
                EXPECT_FALSE(painted.region.intersects(glyphsInView(QStringLiteral("Paragraph 1 of the note"))))
                    << c.name << ": a paragraph well above the keystroke is left as it is";
            }
        }
        // Without a height change the checks above never ran, so this keeps the case from passing
        // for nothing.
        EXPECT_TRUE(changed) << c.name;
    }
}
