// A long shared text through the real window: Insert shows its progress and
// the window keeps taking input meanwhile; Done stores exactly what went in;
// Cancel stops an Insert that has not finished and stores nothing of it.
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QKeyEvent>
#include <QProgressBar>
#include <QScreen>
#include <QScrollBar>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include "Editing/SectionTextViewEditor.h"
#include "Editing/SectionTextViewEditorController.h"
#include "TextTransformation/Transformers/TransformContext.h"
#include "Models/InlineMetadataText.h"
#include "TextTransformation/Widgets/TextViewWidgetModel.h"
#include "Models/Paragraph.h"
#include "Models/ParagraphStyle.h"
#include "Models/Section.h"
#include "TextTransformation/Transformers/ParagraphTransformer.h"
#include "Platform/Text/StringUtilities.h"
#include "Platform/Values/AttributedString.h"
#include "OndrixMacEditor/FlatButton.h"
#include "OndrixMacEditor/TextEditor/BlockOffsetDocumentLayout.h"
#include "OndrixMacEditor/TextEditor/TextDocumentMirror.h"
#include "OndrixMacEditor/TextEditor/SectionTextView.h"
#include "ShareWindowTestSupport.h"
#include "Sources/Controller/ShareViewController.h"
#include "Sources/Overlay/SharingOverlayView.h"

using namespace ondrix;
using namespace sharetests;
using namespace sharewindowtests;

namespace {

/// About `characters` characters in paragraphs of 50 to 400, numbered so
/// a lost, doubled or reordered paragraph shows.
QString largeTextTestText(qsizetype characters) {
    return numberedParagraphsText(characters, QStringLiteral("of shared words "), 7, 22);
}

/// Notes when a key press reaches the body, and whether Insert was still
/// running then.
class LargeTextKeyWatcher : public QObject {
public:
    explicit LargeTextKeyWatcher(const ShareViewController &controller) : m_controller(controller) {}
    bool received = false;
    bool receivedWhileInserting = false;
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::KeyPress && !received) {
            received = true;
            receivedWhileInserting = m_controller.isInserting();
        }
        return false;
    }

private:
    const ShareViewController &m_controller;
};

/// The window on the seeded note, its overlay gone, the caret at the end.
bool largeTextReady(OnScreen &screen) {
    if (!screen.activate())
        return false;
    screen.controller().showDestination(ShareHarness::seededProject(), ShareHarness::seededNote());
    if (!QTest::qWaitFor([&] { return screen.window().findChildren<SharingOverlayView *>().isEmpty(); }, patience))
        return false;
    screen.window().moveInsertionPointToEndOfBody();
    return true;
}

QStringList largeTextStoredParagraphs(ShareHarness &harness) {
    return storedParagraphTexts(harness, QStringLiteral("P1"), QStringLiteral("N1"));
}


/// About `characters` characters of words in lines of at most 78, as mail
/// and plain-text books come; `blankLines` empty lines come between paragraphs.
QString largeTextWrappedText(qsizetype characters, int blankLines) {
    QString text;
    for (int index = 0; text.size() < characters; ++index) {
        QStringList lines;
        QString line = QStringLiteral("Paragraph %1").arg(index);
        for (int word = 0; word < 20 + (index * 13) % 70; ++word) {
            const QString next = QStringLiteral(" word%1").arg(word);
            if (line.size() + next.size() > 78) {
                lines.append(line);
                line = next.trimmed();
            } else {
                line += next;
            }
        }
        lines.append(line);
        if (!text.isEmpty())
            text += QString(u'\n').repeated(blankLines + 1);
        text += lines.join(u'\n');
    }
    return text;
}

/// About `characters` characters in lines of about `width` (each wraps in
/// the window), a blank line after every few, and a link's paragraph last.
QString largeTextWrappingLines(qsizetype characters, int width) {
    QString text;
    for (int index = 0; text.size() < characters; ++index) {
        QString line = QStringLiteral("Line %1").arg(index);
        for (int word = 0; line.size() < width; ++word)
            line += QStringLiteral(" word%1").arg((index + word) % 97);
        text += line + (index % 4 == 3 ? QStringLiteral("\n\n") : QStringLiteral("\n"));
    }
    return text + QStringLiteral("example.org");
}

/// What one Insert of `text` leaves behind: the body's text, the identifier
/// each of its paragraphs shows, the stored note, and the body of the next
/// window showing that note.
struct LargeTextOutcome {
    QString body;
    QStringList shownIdentifiers;
    QList<Paragraph> stored;
    QString bodyShownAgain;
};

/// A paragraph of the seeded note holding a picture or a file card.
Paragraph largeTextAttached(const QString &identifier, float priority, bool picture) {
    const InlineMetadata::AttachmentInfo info(identifier + "-file", "BLOB", picture ? "photo.jpeg" : "file.pdf",
                                              QString(picture ? "image/jpeg" : "application/pdf"),
                                              picture ? Attachment::DisplayStyle::fullWidth : Attachment::DisplayStyle::thumbnailWithDetails,
                                              Attachment::DisplaySize::medium, picture, std::nullopt, 10);
    platform::MutableAttributedString text(picture ? QStringLiteral("photo.jpeg") : QStringLiteral("file.pdf"));
    addInlineMetadata(text, InlineMetadata::attachment(info), text.wholeRange());
    Paragraph made = paragraph(identifier, QString(), priority);
    made.setContentText(text);
    made.setAttachments(ParagraphTransformer::extractAttachments(text));
    return made;
}

/// The cell paragraphs of a two by one table of the seeded note; with
/// `storageBreaks` each ends in the line break the table code stores.
QList<Paragraph> largeTextTable(float firstPriority, bool storageBreaks = false) {
    return tableCellParagraphs(firstPriority, 0.25f, storageBreaks);
}

/// Inserts `text` at the end of the seeded note, by clicking Insert (a long
/// text then goes in in slices) or in one step through the editor, then
/// clicks Done. `added` goes into the note first, by its priorities. With
/// `atFirstLineEnd` the text goes in at the end of the note's first line
/// instead, where the keys put the caret before Insert's own keys are
/// pressed (a click on Insert takes the keys away from the body, and the
/// text then goes to the note's end).
std::optional<LargeTextOutcome> largeTextInsertAndSave(const QString &text, bool inSlices,
                                                       const QList<Paragraph> &added = {}, bool atFirstLineEnd = false) {
    ShareHarness harness;
    if (!added.isEmpty()) {
        harness.withApplicationLibrary([&](StoreManager &stores) {
            const std::shared_ptr<Store> store = stores.store(QStringLiteral("P1"), false);
            for (Paragraph each : added) {
                each.setStoreIdentifier(QStringLiteral("P1"));
                each.setSectionIdentifier(QStringLiteral("N1"));
                store->save(each);
            }
            store->tearDownNow();
        });
    }
    std::optional<OnScreen> onScreen;
    onScreen.emplace(harness, QList<platform::ExtensionItem>{textItem(text)});
    OnScreen &screen = *onScreen;
    if (!largeTextReady(screen))
        return std::nullopt;
    ShareWindow &window = screen.window();
    if (atFirstLineEnd) {
        SectionTextView *body = window.bodyView();
        body->setFocus();
        if (!QTest::qWaitFor([&] { return body->hasFocus(); }, patience))
            return std::nullopt;
        QTest::keyClick(body, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(body, Qt::Key_End);
        if (body->selectedRange() != platform::Range(QStringLiteral("First line").size(), 0))
            return std::nullopt;
    }
    if (inSlices) {
        if (atFirstLineEnd)
            QTest::keyClick(window.bodyView(), Qt::Key_Return, Qt::ControlModifier);
        else
            clickCentre(window.insertButton());
        if (!screen.controller().isInserting() ||
            !QTest::qWaitFor([&] { return screen.controller().hasInsertedContent(); }, 120000))
            return std::nullopt;
    } else {
        // The separator Insert puts after the note's last line, then the text.
        screen.controller().textViewController()->sectionTextViewEditor()->insertReplacingSelection(
            platform::AttributedString(QStringLiteral("\n") + text));
    }
    LargeTextOutcome outcome;
    const platform::AttributedString shown = *window.bodyView()->getTextStorage();
    outcome.body = shown.string();
    // A table's widget stands for its cells, under an identifier of its own.
    for (const platform::ParagraphRange &range : platform::paragraphRanges(shown.string()))
        outcome.shownIdentifiers.append(
            shown.attribute(WidgetAttributeName::widgetType, range.range.location).toString() == QStringLiteral("table")
                ? QStringLiteral("table")
                : paragraphIdentifier(shown, range.range.location).value_or(QStringLiteral("-")));
    clickCentre(window.doneButton());
    if (!QTest::qWaitFor([&] { return screen.completions == 1; }, 120000))
        return std::nullopt;
    const std::optional<Section> stored = storedNote(harness, QStringLiteral("P1"), QStringLiteral("N1"));
    if (!stored)
        return std::nullopt;
    outcome.stored = stored->paragraphs();
    // The next share on the same note shows what was saved.
    onScreen.reset();
    OnScreen again(harness, {textItem(QStringLiteral("More words"))});
    if (!again.activate())
        return std::nullopt;
    again.controller().showDestination(ShareHarness::seededProject(), ShareHarness::seededNote());
    outcome.bodyShownAgain = again.window().bodyView()->string();
    return outcome;
}
/// Adds `text` to the seeded note through a window and clicks Done, as a
/// share before the one tested did; what went wrong, or nothing.
std::string largeTextSaveIntoSeededNote(ShareHarness &harness, const QString &text) {
    OnScreen first(harness, {textItem(QStringLiteral("A few words"))});
    if (!largeTextReady(first))
        return "the first window did not show the note";
    first.controller().textViewController()->sectionTextViewEditor()->insertReplacingSelection(
        platform::AttributedString(QStringLiteral("\n") + text));
    clickCentre(first.window().doneButton());
    if (!QTest::qWaitFor([&] { return first.completions == 1; }, 120000))
        return "the first window did not finish";
    return textDifference(largeTextStoredParagraphs(harness).join(u'\n'),
                               QStringLiteral("First line\nSecond line\n") + text);
}

/// Insert clicked, its slices waited for and the body given the keys, as a
/// person goes on typing after a long Insert; none when a step did not come.
SectionTextView *largeTextInsertedByClick(OnScreen &screen) {
    ShareWindow &window = screen.window();
    clickCentre(window.insertButton());
    if (!screen.controller().isInserting() ||
        !QTest::qWaitFor([&] { return screen.controller().hasInsertedContent(); }, 120000))
        return nullptr;
    SectionTextView *body = window.bodyView();
    body->setFocus();
    return QTest::qWaitFor([&] { return body->hasFocus(); }, patience) ? body : nullptr;
}

/// The pixels on the screen where the body's text is shown.
QImage largeTextShownBody(ShareWindow &window) {
    const QWidget *viewport = window.bodyView()->viewport();
    const QPoint origin = viewport->mapTo(&window, QPoint(0, 0));
    return window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32)
        .copy(QRect(origin, viewport->size()));
}

} // namespace

TEST(ShareWindowLargeText, InsertShowsProgressAnswersKeysAndDoneStoresWhatWentIn) {
    ShareHarness harness;
    const QString text = largeTextTestText(600 * 1024);
    OnScreen screen(harness, {textItem(text)});
    ASSERT_TRUE(largeTextReady(screen));
    ShareWindow &window = screen.window();
    SectionTextView *body = window.bodyView();
    LargeTextKeyWatcher watcher(screen.controller());
    body->installEventFilter(&watcher);

    clickCentre(window.insertButton());
    ASSERT_TRUE(screen.controller().isInserting()) << "a long text goes in over several turns";
    EXPECT_TRUE(window.saveProgressBar()->isVisible());
    EXPECT_FALSE(window.doneButton()->isEnabled());
    const QPalette doneColours = window.doneButton()->palette();
    EXPECT_NE(doneColours.color(QPalette::Disabled, QPalette::ButtonText), doneColours.color(QPalette::Active, QPalette::ButtonText))
        << "Save looks as it acts: it takes no clicks now";
    EXPECT_TRUE(window.cancelButton()->isEnabled());
    // A key pressed now waits in the queue as a person's would.
    QCoreApplication::postEvent(body, new QKeyEvent(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier));
    QCoreApplication::postEvent(body, new QKeyEvent(QEvent::KeyRelease, Qt::Key_PageDown, Qt::NoModifier));
    int shownProgress = window.saveProgressBar()->value();
    bool progressed = false;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        if (window.saveProgressBar()->isVisible() && window.saveProgressBar()->value() > shownProgress) {
            progressed = progressed || shownProgress > 0;
            shownProgress = window.saveProgressBar()->value();
        }
        return screen.controller().hasInsertedContent();
    }, 120000));
    EXPECT_TRUE(watcher.received);
    EXPECT_TRUE(watcher.receivedWhileInserting) << "the key waited for the whole Insert";
    EXPECT_TRUE(progressed) << "the bar moved on while the text went in";
    EXPECT_FALSE(window.saveProgressBar()->isVisible());
    EXPECT_TRUE(window.doneButton()->isEnabled());
    EXPECT_EQ(textDifference(body->string(), QStringLiteral("First line\nSecond line\n") + text), "");
    EXPECT_EQ(body->selectedRange(), platform::Range(body->string().size(), 0)) << "the caret after the text";

    clickCentre(window.doneButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen.completions == 1; }, 120000));
    EXPECT_TRUE(screen.controller().sharedContentIsStored());
    const QStringList stored = largeTextStoredParagraphs(harness);
    ASSERT_GT(stored.size(), 2);
    EXPECT_EQ(stored.mid(0, 2), (QStringList{QStringLiteral("First line"), QStringLiteral("Second line")}));
    EXPECT_EQ(textDifference(stored.mid(2).join(u'\n'), text), "")
        << "the stored note holds every inserted paragraph, in order";
}

TEST(ShareWindowLargeText, CancelStopsAnUnfinishedInsertAndStoresNothingOfIt) {
    ShareHarness harness;
    OnScreen screen(harness, {textItem(largeTextTestText(600 * 1024))});
    ASSERT_TRUE(largeTextReady(screen));
    ShareWindow &window = screen.window();
    clickCentre(window.insertButton());
    ASSERT_TRUE(screen.controller().isInserting());
    // One turn of the loop: a slice went in, the rest has not.
    QCoreApplication::processEvents();
    ASSERT_TRUE(screen.controller().isInserting());
    clickCentre(window.cancelButton());
    EXPECT_EQ(screen.completions, 1);
    EXPECT_FALSE(screen.controller().isInserting());
    EXPECT_FALSE(window.saveProgressBar()->isVisible());
    // Nothing goes on in the background after the request ended.
    QTest::qWait(200);
    EXPECT_FALSE(screen.controller().hasInsertedContent());
    EXPECT_EQ(largeTextStoredParagraphs(harness), (QStringList{QStringLiteral("First line"), QStringLiteral("Second line")}));
}

TEST(ShareWindowLargeText, InsertInSlicesShowsAndStoresWhatOneStepInsertionDoes) {
    // Each slice updates only what it touched: the body must end as one
    // insertion of the whole text leaves it, every paragraph shown under the
    // identifier it is stored with, and the stored note the same.
    // Objects (U+FFFC in the body) far before the insertion or right before it.
    // In the middle of the note too, before a numbered list or a heading:
    // the paragraphs after the caret keep their identifiers and texts, and
    // the list its numbers.
    const ParagraphStyle numbered = ParagraphStyle::list(ListStyle::numbered, 0);
    const QList<Paragraph> listAfterFirstLine{paragraph("l1", "one", 0.25f, numbered), paragraph("l2", "two", 0.5f, numbered),
                                              paragraph("l3", "three", 0.75f, numbered)};
    const QList<Paragraph> headingAfterFirstLine{
        paragraph("h1", "A heading", 0.5f, ParagraphStyle::heading(HeadingLevel::heading2))};
    const struct {
        const char *name;
        QString text;
        QList<Paragraph> added = {};
        bool atFirstLineEnd = false;
        /// What the body shows after the text put in at the end of the first line.
        QString shownAfter = {};
    } cases[] = {
        {"prose", largeTextTestText(300 * 1024)},
        {"hard-wrapped", largeTextWrappedText(300 * 1024, 1)},
        {"runs of blank lines", largeTextWrappedText(300 * 1024, 3)},
        {"trailing partial line", largeTextWrappedText(300 * 1024, 1) + QStringLiteral("\n\nlast words\nand a half")},
        {"prose after a picture far before", largeTextTestText(300 * 1024), {largeTextAttached("pic", -1, true)}},
        {"prose after a file card far before", largeTextTestText(300 * 1024), {largeTextAttached("card", -1, false)}},
        {"prose right after a picture", largeTextTestText(300 * 1024), {largeTextAttached("pic", 2, true)}},
        {"prose after a table far before", largeTextTestText(300 * 1024), largeTextTable(-2)},
        {"prose after a stored table far before", largeTextTestText(300 * 1024), largeTextTable(-2, true)},
        {"prose right after a table", largeTextTestText(300 * 1024), largeTextTable(2, true)},
        {"prose in the middle", largeTextTestText(300 * 1024), {}, true, "Second line"},
        {"prose in the middle, before a numbered list", largeTextTestText(300 * 1024), listAfterFirstLine, true,
         "1.\tone\n2.\ttwo\n3.\tthree\nSecond line"},
        {"prose in the middle, before a heading", largeTextTestText(300 * 1024), headingAfterFirstLine, true,
         "A heading\nSecond line"},
        // The note's last paragraph empty, shown as nothing after the line
        // feed that ends the line before it: each slice goes in after the
        // one before, wherever the rebuild leaves that line feed.
        {"prose in the middle of a note ending in an empty paragraph", largeTextTestText(300 * 1024),
         {paragraph("z1", "", 2)}, true, "Second line\n"},
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.name);
        const std::optional<LargeTextOutcome> sliced =
            largeTextInsertAndSave(entry.text, true, entry.added, entry.atFirstLineEnd);
        const std::optional<LargeTextOutcome> whole =
            largeTextInsertAndSave(entry.text, false, entry.added, entry.atFirstLineEnd);
        ASSERT_TRUE(sliced && whole);
        EXPECT_EQ(textDifference(sliced->body, whole->body), "");
        if (entry.atFirstLineEnd) {
            EXPECT_EQ(textDifference(sliced->body, QStringLiteral("First line\n") + entry.text + u'\n' + entry.shownAfter), "");
        } else {
            EXPECT_TRUE(sliced->body.endsWith(entry.text));
        }
        EXPECT_EQ(sliced->body.contains(QChar(0xFFFC)), !entry.added.isEmpty() && !entry.atFirstLineEnd)
            << "the object is shown";
        if (entry.added.isEmpty() && !entry.atFirstLineEnd) {
            EXPECT_EQ(textDifference(sliced->body, QStringLiteral("First line\nSecond line\n") + entry.text), "");
        }
        // Every paragraph shown, blank ones too, is the stored paragraph of
        // its place; a table is one widget for its cells: from the seeded
        // lines on, one for one.
        QStringList storedIdentifiers;
        QStringList storedAsShown;
        for (const Paragraph &paragraph : sliced->stored) {
            storedIdentifiers.append(paragraph.identifier());
            const bool cell = !paragraph.contentText().isEmpty() && inlineMetadata(paragraph.contentText(), InlineMetadata::AttributeKey::table, 0).has_value();
            if (!cell)
                storedAsShown.append(paragraph.identifier());
            else if (storedAsShown.isEmpty() || storedAsShown.constLast() != QStringLiteral("table"))
                storedAsShown.append(QStringLiteral("table"));
        }
        // An empty last paragraph has no line of its own: the body ends in
        // the line feed of the line before it. It stays last, under its
        // identifier, and nowhere else.
        for (const Paragraph &each : entry.added)
            if (each.contentText().isEmpty()) {
                ASSERT_FALSE(sliced->stored.isEmpty());
                EXPECT_EQ(sliced->stored.constLast().identifier(), each.identifier()) << "the note's empty paragraph is last";
            }
        if (sliced->body.endsWith(u'\n') && !sliced->stored.isEmpty() &&
            sliced->stored.constLast().contentText().isEmpty() && !storedAsShown.isEmpty())
            storedAsShown.removeLast();
        EXPECT_EQ(textDifference(sliced->bodyShownAgain, sliced->body), "") << "the note shown again looks as before";
        EXPECT_EQ(textDifference(whole->bodyShownAgain, whole->body), "");
        EXPECT_EQ(sliced->shownIdentifiers.mid(sliced->shownIdentifiers.indexOf(QStringLiteral("p1"))),
                  storedAsShown.mid(storedAsShown.indexOf(QStringLiteral("p1"))));
        QSet<QString> seeded{QStringLiteral("p1"), QStringLiteral("p2")};
        for (const Paragraph &each : entry.added)
            seeded.insert(each.identifier());
        EXPECT_EQ(QSet<QString>(storedIdentifiers.cbegin(), storedIdentifiers.cend()).size(), storedIdentifiers.size());
        ASSERT_EQ(sliced->stored.size(), whole->stored.size());
        for (qsizetype index = 0; index < sliced->stored.size(); ++index) {
            const Paragraph &one = sliced->stored.at(index);
            const Paragraph &other = whole->stored.at(index);
            ASSERT_EQ(one.contentText().string(), other.contentText().string()) << "paragraph " << index;
            ASSERT_EQ(one.paragraphStyle(), other.paragraphStyle()) << "paragraph " << index;
            ASSERT_EQ(one.priority(), other.priority()) << "paragraph " << index;
            ASSERT_EQ(one.identifier() == other.identifier(), seeded.contains(one.identifier()))
                << "paragraph " << index << ": the note's own keep their identifiers, new ones get their own";
            ASSERT_EQ(one.attachments().size(), other.attachments().size()) << "paragraph " << index;
        }
    }
}

TEST(ShareWindowLargeText, WhatIsTypedAfterALongInsertIsSavedWithIt) {
    // Save reads nothing back when the view holds nothing new: a key typed
    // after the Insert is something new.
    ShareHarness harness;
    const QString text = largeTextWrappedText(300 * 1024, 1);
    OnScreen screen(harness, {textItem(text)});
    ASSERT_TRUE(largeTextReady(screen));
    ShareWindow &window = screen.window();
    SectionTextView *body = largeTextInsertedByClick(screen);
    ASSERT_NE(body, nullptr);
    QTest::keyClick(body, Qt::Key_Exclam, Qt::ShiftModifier);
    ASSERT_TRUE(body->string().endsWith(QStringLiteral("!")));

    clickCentre(window.doneButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen.completions == 1; }, 120000));
    const QStringList stored = largeTextStoredParagraphs(harness);
    ASSERT_FALSE(stored.isEmpty());
    EXPECT_EQ(textDifference(stored.join(u'\n'), QStringLiteral("First line\nSecond line\n") + text + QStringLiteral("!")),
              "");
}

TEST(ShareWindowLargeText, ALongInsertIsUndoneAndRedoneAsOneStep) {
    ShareHarness harness;
    const QString text = largeTextWrappedText(300 * 1024, 2);
    OnScreen screen(harness, {textItem(text)});
    ASSERT_TRUE(largeTextReady(screen));
    ShareWindow &window = screen.window();
    SectionTextView *body = largeTextInsertedByClick(screen);
    ASSERT_NE(body, nullptr);
    const QString inserted = QStringLiteral("First line\nSecond line\n") + text;

    QTest::keyClick(body, Qt::Key_Z, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(textDifference(body->string(), QStringLiteral("First line\nSecond line")), "");
    QTest::keyClick(body, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QApplication::processEvents();
    EXPECT_EQ(textDifference(body->string(), inserted), "");

    clickCentre(window.doneButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen.completions == 1; }, 120000));
    EXPECT_EQ(textDifference(largeTextStoredParagraphs(harness).join(u'\n'), inserted), "");
}

TEST(ShareWindowLargeText, ALargeNoteShownAgainShowsItsTextAndKeysTypedWhileItIsLaidOutAreSaved) {
    // The next share opens on the same note: its text is laid out a slice
    // at a time after it is shown, and what is typed meanwhile and after
    // is saved with the whole of it.
    ShareHarness harness;
    const QString text = largeTextTestText(1024 * 1024);
    const QString note = QStringLiteral("First line\nSecond line\n") + text;
    ASSERT_EQ(largeTextSaveIntoSeededNote(harness, text), "");
    OnScreen second(harness, {textItem(QStringLiteral("More words"))});
    ASSERT_TRUE(second.activate());
    ShareWindow &window = second.window();
    second.controller().showDestination(ShareHarness::seededProject(), ShareHarness::seededNote());
    SectionTextView *body = window.bodyView();
    const auto *layout = qobject_cast<const BlockOffsetDocumentLayout *>(body->mirror().document().documentLayout());
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(textDifference(body->string(), note), "");
    const bool typedWhileLaidOut = !layout->isLaidOutWhole();
    body->setFocus();
    body->setSelectedRange(platform::Range(0, 0));
    QTest::keyClick(body, Qt::Key_Exclam, Qt::ShiftModifier);
    ASSERT_TRUE(body->string().startsWith(QStringLiteral("!First")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return layout->isLaidOutWhole(); }, 120000));
    window.moveInsertionPointToEndOfBody();
    QTest::keyClick(body, Qt::Key_Question, Qt::ShiftModifier);
    EXPECT_EQ(textDifference(body->string(), QStringLiteral("!") + note + QStringLiteral("?")), "");

    clickCentre(window.doneButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return second.completions == 1; }, 120000));
    EXPECT_EQ(textDifference(largeTextStoredParagraphs(harness).join(u'\n'), QStringLiteral("!") + note + QStringLiteral("?")), "")
        << (typedWhileLaidOut ? "typed while the note was laid out in slices" : "typed after the note was laid out");
}

TEST(ShareWindowLargeText, ALargeNoteShownAgainAtItsEndKeepsItsLastLineInPlaceWhileTheTextAboveIsLaidOut) {
    // The next share opens on the same note with the caret at its end: the
    // end is laid out and shown first, and while the slices give the text
    // above it its real height the last line stays where it is on the
    // screen, pixel for pixel, drawn afresh or not.
    ShareHarness harness;
    ASSERT_EQ(largeTextSaveIntoSeededNote(harness, largeTextTestText(1024 * 1024)), "");
    OnScreen second(harness, {textItem(QStringLiteral("More words"))});
    ASSERT_TRUE(second.activate());
    ShareWindow &window = second.window();
    second.controller().showDestination(ShareHarness::seededProject(), ShareHarness::seededNote());
    // As the program does once the note is shown.
    window.moveInsertionPointToEndOfBody();
    SectionTextView *body = window.bodyView();
    const auto *layout = qobject_cast<const BlockOffsetDocumentLayout *>(body->mirror().document().documentLayout());
    ASSERT_NE(layout, nullptr);
    ASSERT_FALSE(layout->isLaidOutWhole()) << "the text above the end waits for its slices";
    EXPECT_TRUE(layout->placesBlocksProvisionally());
    body->viewport()->repaint();
    const QRectF caret = body->caretRect();
    EXPECT_TRUE(QRectF(body->viewport()->rect()).contains(caret)) << "the end is in view";
    EXPECT_EQ(body->verticalScrollBar()->value(), body->verticalScrollBar()->maximum());
    const QImage shown = largeTextShownBody(window);
    ASSERT_FALSE(layout->isLaidOutWhole());

    ASSERT_TRUE(QTest::qWaitFor([&] { return layout->isLaidOutWhole(); }, 120000));
    QCoreApplication::processEvents();
    EXPECT_EQ(body->caretRect(), caret) << "viewport " << shown.height() << " now " << body->viewport()->height();
    EXPECT_EQ(body->verticalScrollBar()->value(), body->verticalScrollBar()->maximum()) << "the end is still the end";
    EXPECT_TRUE(largeTextShownBody(window) == shown) << "what is on the screen did not move";
    body->viewport()->repaint();
    EXPECT_TRUE(largeTextShownBody(window) == shown) << "drawn afresh, the text stands where it stood";
}

TEST(ShareWindowLargeText, ALargeNoteOfWrappingLinesReopenedAtItsEndShowsItsEnd) {
    // The window reopens the last note on its own once it is on the screen
    // and puts the caret at the note's end; the editor sets the text again
    // on that move, which estimates the text afresh while the end is laid
    // out ahead of it. The caret stays in view all the same, at once and
    // once every slice is in.
    ShareHarness harness;
    const QString text = largeTextWrappingLines(470 * 1024, 110);
    ASSERT_EQ(largeTextSaveIntoSeededNote(harness, text), "");
    OnScreen second(harness, {textItem(QStringLiteral("More words"))});
    ASSERT_TRUE(second.activate());
    ShareWindow &window = second.window();
    SectionTextView *body = window.bodyView();
    const qsizetype end = QStringLiteral("First line\nSecond line\n").size() + text.size();
    ASSERT_TRUE(QTest::qWaitFor([&] { return body->selectedRange() == platform::Range(end, 0); }, patience))
        << "the window reopens the note with the caret at its end";
    const auto *layout = qobject_cast<const BlockOffsetDocumentLayout *>(body->mirror().document().documentLayout());
    ASSERT_NE(layout, nullptr);
    // A long line a few characters before the link.
    const QTextBlock last = body->mirror().document().findBlock(int(end - QStringLiteral("example.org").size() - 20));
    ASSERT_TRUE(last.isValid() && last.length() > 100);
    QCoreApplication::processEvents();
    const auto caretInView = [&] { return QRectF(body->viewport()->rect()).contains(body->caretRect()); };
    EXPECT_TRUE(caretInView()) << "caret " << body->caretRect().y() << " in a viewport of " << body->viewport()->height();
    // As the editor does when a caret move changes how the paragraph the
    // caret left is shown (a link in it): the text is set again.
    const auto &editor = second.controller().textViewController()->sectionTextViewEditor();
    ASSERT_TRUE(editor && editor->sectionController());
    editor->sectionController()->refreshTextView(std::make_shared<TransformContext>());
    QCoreApplication::processEvents();
    EXPECT_TRUE(caretInView()) << "caret " << body->caretRect().y() << " in a viewport of " << body->viewport()->height();
    ASSERT_TRUE(QTest::qWaitFor([&] { return layout->isLaidOutWhole(); }, 120000));
    QCoreApplication::processEvents();
    EXPECT_GE(last.layout()->lineCount(), 2) << "the lines wrap in the window";
    EXPECT_TRUE(caretInView()) << "caret " << body->caretRect().y() << " in a viewport of " << body->viewport()->height();
    EXPECT_EQ(body->verticalScrollBar()->value(), body->verticalScrollBar()->maximum()) << "the end is shown";
}
