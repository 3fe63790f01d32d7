/*
 * Drives text views through Qt's accessibility interfaces and holds the answers against the view's
 * own string, selection and geometry. Events reach a list shared by the whole process through an
 * observer function, so the event tests clear that list just before the step they judge. The plain
 * fixture supplies a two-paragraph view, and a derived one swaps its text for one with
 * attachments. The last test plays one edit twice, once as the user and once through the editable
 * interface, and compares text, attributes and selection.
 */
#include "OndrixMacEditor/TextEditor/TextViewAccessible.h"

#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <vector>
#include "OndrixMacEditor/TextEditor/FileAttachmentCell.h"
#include "OndrixMacEditor/TextEditor/MacSectionStyleSheet.h"
#include "OndrixMacEditor/TextEditor/MirroredTextView.h"
#include "OndrixMacEditor/TextEditor/TitleTextView.h"
#include "Platform/TextStyles/TextAttachment.h"
#include "TextEditorTestSupport.h"
#include "TextTransformation/StyleSheets/AttachmentDisplayInfo.h"

using namespace ondrix;
using platform::Range;

namespace {

/// What the view told assistive technology, as (event type, position, text).
struct AnnouncedEvent {
    QAccessible::Event type;
    // Where the text changed for an insertion or removal, the caret for a caret move, the start
    // for a selection.
    int position;
    // The inserted or removed text. A selection keeps its end here as decimal digits, and a caret
    // move leaves it empty.
    QString text;
};

// The observer is handed over as a plain function with no fixture to write to, so the list is a
// static. It outlives each test, which is why SetUp empties it.
std::vector<AnnouncedEvent> &announcedEvents() {
    static std::vector<AnnouncedEvent> events;
    return events;
}

// The event type decides the subclass, so each cast stands under its own case. Values are copied
// out and the event pointer is not kept after the call.
void recordAnnouncedEvent(QAccessibleEvent *event) {
    switch (event->type()) {
    case QAccessible::TextInserted: {
        const auto *inserted = static_cast<QAccessibleTextInsertEvent *>(event);
        announcedEvents().push_back({event->type(), inserted->changePosition(), inserted->textInserted()});
        break;
    }
    case QAccessible::TextRemoved: {
        const auto *removed = static_cast<QAccessibleTextRemoveEvent *>(event);
        announcedEvents().push_back({event->type(), removed->changePosition(), removed->textRemoved()});
        break;
    }
    case QAccessible::TextCaretMoved:
        announcedEvents().push_back({event->type(), static_cast<QAccessibleTextCursorEvent *>(event)->cursorPosition(), {}});
        break;
    case QAccessible::TextSelectionChanged: {
        const auto *selection = static_cast<QAccessibleTextSelectionEvent *>(event);
        // A selection from 2 to 4 is stored as position 2 and text "4".
        announcedEvents().push_back({event->type(), selection->selectionStart(),
                                     QString::number(selection->selectionEnd())});
        break;
    }
    // Other kinds are dropped, so the first and last entries are always text, caret or selection
    // events.
    default:
        break;
    }
}

/// Accessibility on, events captured, a plain text view shown with a note.
class TextViewAccessibleTest : public ::testing::Test {
protected:
    // The text is 23 characters long: "Hello world" takes 0 to 10, the line break is 11 and
    // "Second line" starts at 12. The offsets in the tests below count on this.
    void SetUp() override {
        announcedEvents().clear();
        view.resize(320, 200);
        view.show();
        view.setString(QStringLiteral("Hello world\nSecond line"));
        view.setSelectedTextRange(Range(0, 0));
    }
    // The observer is set on the class, not on the view, so it would stay in place for later
    // tests, one of which needs nobody to be listening.
    void TearDown() override {
        TextViewAccessibleAnnouncer::setObserver(nullptr);
    }
    [[nodiscard]] QAccessibleInterface *accessible() { return QAccessible::queryAccessibleInterface(&view); }
    // Needs a non-null interface from accessible(); there is no check here.
    [[nodiscard]] QAccessibleTextInterface *textInterface() { return accessible()->textInterface(); }
    // Character and card rectangles come in screen coordinates, so the view's own rectangle is
    // mapped to the screen before they are compared.
    [[nodiscard]] QRect viewOnScreen() const { return QRect(view.mapToGlobal(QPoint(0, 0)), view.size()); }

    MirroredTextView view;
};

TEST_F(TextViewAccessibleTest, TheViewIsEditableTextOverItsModel) {
    view.setAccessibleName(QStringLiteral("Body"));
    QAccessibleInterface *interface = accessible();
    ASSERT_TRUE(interface);
    EXPECT_EQ(interface->role(), QAccessible::EditableText);
    EXPECT_EQ(interface->text(QAccessible::Name), QStringLiteral("Body"));
    EXPECT_EQ(interface->text(QAccessible::Value), view.string());
    ASSERT_TRUE(interface->textInterface());
    ASSERT_TRUE(interface->editableTextInterface());
    EXPECT_EQ(textInterface()->text(0, textInterface()->characterCount()), view.string());
    // The end offset is exclusive: 6 to 11 covers the five letters at 6 through 10.
    EXPECT_EQ(textInterface()->text(6, 11), QStringLiteral("world"));
    EXPECT_TRUE(interface->state().editable);
    EXPECT_TRUE(interface->state().multiLine);
    EXPECT_FALSE(interface->state().readOnly);

    // The model is the truth even when it was changed behind the view's back.
    view.textStorage()->replaceCharacters(Range(0, 5), platform::AttributedString(QStringLiteral("Howdy")));
    // An end of -1 reads to the end of the text.
    EXPECT_EQ(textInterface()->text(0, -1), QStringLiteral("Howdy world\nSecond line"));

    view.setEditable(false);
    // Asked of the interface fetched before the change, so the state has to be read from the view
    // at each call.
    EXPECT_FALSE(interface->state().editable);
    EXPECT_TRUE(interface->state().readOnly);

    TitleTextView title;
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(&title)->state().multiLine) << "the title is one line";
}

TEST_F(TextViewAccessibleTest, CursorAndSelectionGoThroughTheViewsSelection) {
    struct Case {
        const char *name;
        std::function<void(QAccessibleTextInterface &)> act;
        // Location and length, whereas the interface calls take start and end: setSelection(0, 2,
        // 7) becomes Range(2, 5).
        Range selection;
        // The caret sits at the second offset given, not at the higher one: selecting 9 to 4
        // yields Range(4, 5) with the caret at 4.
        int caret;
    };
    const std::vector<Case> cases{
        {"caret", [](QAccessibleTextInterface &text) { text.setCursorPosition(3); }, Range(3, 0), 3},
        {"selection", [](QAccessibleTextInterface &text) { text.setSelection(0, 2, 7); }, Range(2, 5), 7},
        {"backwards selection", [](QAccessibleTextInterface &text) { text.setSelection(0, 9, 4); }, Range(4, 5), 4},
        {"added selection replaces", [](QAccessibleTextInterface &text) { text.addSelection(12, 18); }, Range(12, 6), 18},
        {"past the end is clamped", [](QAccessibleTextInterface &text) { text.setCursorPosition(500); }, Range(23, 0), 23},
        {"removed selection leaves the caret",
         [](QAccessibleTextInterface &text) {
             // Removing the selection 2 to 7 collapses it to its caret end, giving Range(7, 0).
             text.setSelection(0, 2, 7);
             text.removeSelection(0);
         },
         Range(7, 0), 7},
    };
    for (const Case &c : cases) {
        // Each case starts from a caret at 0, so none can pass on the selection left by the one
        // before.
        view.setSelectedTextRange(Range(0, 0));
        c.act(*textInterface());
        EXPECT_EQ(view.selectedTextRange(), c.selection) << c.name;
        EXPECT_EQ(textInterface()->cursorPosition(), c.caret) << c.name;
        // Offsets that no selection can have, so a call that leaves them unwritten fails the
        // checks below.
        int start = -1;
        int end = -1;
        textInterface()->selection(0, &start, &end);
        // A bare caret counts as no selection, so its start and end are not checked.
        EXPECT_EQ(textInterface()->selectionCount(), c.selection.length > 0 ? 1 : 0) << c.name;
        if (c.selection.length > 0) {
            EXPECT_EQ(start, c.selection.location) << c.name;
            EXPECT_EQ(end, c.selection.end()) << c.name;
        }
    }
}

TEST_F(TextViewAccessibleTest, CharacterRectanglesLieInTheViewAndPointsFindTheirCharacter) {
    // First and last letters and a space from both paragraphs; the line break at 11 is left out.
    for (const int offset : {0, 4, 10, 12, 18}) {
        const QRect rect = textInterface()->characterRect(offset);
        EXPECT_FALSE(rect.isEmpty()) << offset;
        EXPECT_TRUE(viewOnScreen().contains(rect)) << offset;
        // The centre is used because a point on the edge could belong to the neighbouring
        // character.
        EXPECT_EQ(textInterface()->offsetAtPoint(rect.center()), offset) << offset;
    }
    EXPECT_GT(textInterface()->characterRect(12).top(), textInterface()->characterRect(4).top())
        << "the second paragraph lies below the first";
    EXPECT_EQ(textInterface()->offsetAtPoint(viewOnScreen().bottomRight()), -1) << "below the text";
}

TEST_F(TextViewAccessibleTest, LinesFollowTheLayout) {
    // Narrow enough that the single paragraph set next has to wrap, so line boundaries come from
    // the layout and not from line breaks.
    view.resize(90, 200);
    view.setString(QStringLiteral("alpha beta gamma delta epsilon"));
    int start = -1;
    int end = -1;
    const QString first = textInterface()->textAtOffset(0, QAccessible::LineBoundary, &start, &end);
    EXPECT_EQ(start, 0);
    EXPECT_GT(end, 0);
    EXPECT_LT(end, view.string().size()) << "the narrow view wraps";
    EXPECT_EQ(first, view.string().left(end));
    int nextStart = -1;
    int nextEnd = -1;
    const QString second = textInterface()->textAfterOffset(0, QAccessible::LineBoundary, &nextStart, &nextEnd);
    // Lines join without a gap: the second starts at the exclusive end of the first, so the space
    // at the wrap belongs to one of them.
    EXPECT_EQ(nextStart, end);
    EXPECT_EQ(second, view.string().mid(nextStart, nextEnd - nextStart));
    int beforeStart = -1;
    int beforeEnd = -1;
    // Going back from the start of the second line must give the first line again.
    EXPECT_EQ(textInterface()->textBeforeOffset(nextStart, QAccessible::LineBoundary, &beforeStart, &beforeEnd), first);
    // "alpha " fills 0 to 5, so offset 6 is the first letter of "beta".
    EXPECT_EQ(textInterface()->textAtOffset(6, QAccessible::WordBoundary, &start, &end), QStringLiteral("beta"));
}

TEST_F(TextViewAccessibleTest, EditsAndSelectionChangesAreAnnounced) {
    // The offscreen platform has no accessibility to hand events to.
    TextViewAccessibleAnnouncer::setObserver(recordAnnouncedEvent);
    view.setSelectedTextRange(Range(5, 0));
    // Placing the caret may itself be announced, so the list is emptied before the edit under
    // test.
    announcedEvents().clear();
    // With no replacement range given, the text goes in at the caret, here 5.
    view.insertText(QStringLiteral("!"), Range::notFoundRange());
    ASSERT_FALSE(announcedEvents().empty());
    EXPECT_EQ(announcedEvents().front().type, QAccessible::TextInserted);
    EXPECT_EQ(announcedEvents().front().position, 5);
    EXPECT_EQ(announcedEvents().front().text, QStringLiteral("!"));
    // The text change comes first and the caret last, so a listener knows the new text before it
    // hears of position 6. What lies between is not checked.
    EXPECT_EQ(announcedEvents().back().type, QAccessible::TextCaretMoved);
    EXPECT_EQ(announcedEvents().back().position, 6);

    announcedEvents().clear();
    view.deleteBackward();
    ASSERT_FALSE(announcedEvents().empty());
    EXPECT_EQ(announcedEvents().front().type, QAccessible::TextRemoved);
    // The caret stood at 6, but the position told is where the removed character began.
    EXPECT_EQ(announcedEvents().front().position, 5);
    EXPECT_EQ(announcedEvents().front().text, QStringLiteral("!"));

    announcedEvents().clear();
    view.changeSelectionByUser(2, 4);
    ASSERT_FALSE(announcedEvents().empty());
    EXPECT_EQ(announcedEvents().front().type, QAccessible::TextSelectionChanged);
    EXPECT_EQ(announcedEvents().front().position, 2);
    EXPECT_EQ(announcedEvents().front().text, QStringLiteral("4"));

    announcedEvents().clear();
    view.changeSelectionByUser(2, 4);
    EXPECT_TRUE(announcedEvents().empty()) << "nothing changed";
}

// While no assistive technology listens, nothing holds the view's text
// beside its model: a second holder would make every keystroke copy the
// whole note before changing it.
TEST_F(TextViewAccessibleTest, WhileNobodyListensTheTextIsHeldOnlyByTheModel) {
    // An active accessibility client would count as a listener and defeat the premise of the count
    // below.
    ASSERT_FALSE(QAccessible::isActive());
    view.setSelectedTextRange(Range(5, 0));
    view.insertText(QStringLiteral("!"), Range::notFoundRange());
    QString text = view.string();
    // Reads the share count inside Qt's string data. QString copies its data on a write while it
    // is shared, so a count of 3 would mean another holder.
    EXPECT_EQ(text.data_ptr().d_ptr()->ref_.loadRelaxed(), 2) << "held by the model and by this copy only";

    // Once something listens, the next edit is told against the text as it
    // was when listening started.
    TextViewAccessibleAnnouncer::setObserver(recordAnnouncedEvent);
    view.setSelectedTextRange(Range(0, 0));
    announcedEvents().clear();
    view.insertText(QStringLiteral("?"), Range::notFoundRange());
    ASSERT_FALSE(announcedEvents().empty());
    EXPECT_EQ(announcedEvents().front().type, QAccessible::TextInserted);
    EXPECT_EQ(announcedEvents().front().position, 0);
    // Only "?" may be reported. The "!" typed before listening began must already be part of the
    // text compared against.
    EXPECT_EQ(announcedEvents().front().text, QStringLiteral("?"));
}

TEST_F(TextViewAccessibleTest, AReadOnlyViewRefusesEdits) {
    view.setEditable(false);
    // The offsets are valid for this text, so only the read-only state can stop the three edits.
    accessible()->editableTextInterface()->insertText(0, QStringLiteral("x"));
    accessible()->editableTextInterface()->deleteText(0, 5);
    accessible()->editableTextInterface()->replaceText(0, 5, QStringLiteral("y"));
    EXPECT_EQ(view.string(), QStringLiteral("Hello world\nSecond line"));
}

/// A file card between words, and a picture attachment without a describing cell.
class TextViewAccessibleAttachmentTest : public TextViewAccessibleTest {
protected:
    void SetUp() override {
        TextViewAccessibleTest::SetUp();
        QFile file(folder.filePath(QStringLiteral("Notes.txt")));
        // A fatal failure in SetUp keeps the test body from running.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("notes");
        // Closing writes the buffered bytes out before the display info refers to the file.
        file.close();
        const AttachmentDisplayInfo info(QStringLiteral("Notes.txt"), QUrl::fromLocalFile(file.fileName()),
                                         Attachment::DisplayStyle::thumbnailWithDetails, Attachment::DisplaySize::large,
                                         false, false);
        // Builds "Hi ", the card at 3, " end " from 4 to 8 and the plain attachment at 9.
        platform::MutableAttributedString text(platform::AttributedString(QStringLiteral("Hi ")));
        text.append(sheet->attributedString(info));
        text.append(platform::AttributedString(QStringLiteral(" end ")));
        text.append(platform::attributedStringWithAttachment(std::make_shared<platform::TextAttachment>()));
        view.resize(500, 400);
        view.setAttributedString(text);
    }

    // Removes the directory with the fixture, so the file is there for the whole test body.
    QTemporaryDir folder;
    std::shared_ptr<MacSectionStyleSheet> sheet = std::make_shared<MacSectionStyleSheet>();
};

TEST_F(TextViewAccessibleAttachmentTest, AFileCardIsAGraphicChildAtItsObjectCharacter) {
    // Each attachment reads as one U+FFFC character, so text offsets match those of the model.
    EXPECT_EQ(textInterface()->text(0, -1), QStringLiteral("Hi \uFFFC end \uFFFC"));
    QAccessibleInterface *interface = accessible();
    QAccessibleInterface *card = interface->child(0);
    ASSERT_TRUE(card);
    EXPECT_EQ(card->role(), QAccessible::Graphic);
    EXPECT_FALSE(FileAttachmentCell::accessibilityLabel().isEmpty());
    EXPECT_EQ(card->text(QAccessible::Name), FileAttachmentCell::accessibilityLabel());
    EXPECT_EQ(card->parent(), interface);
    EXPECT_EQ(interface->indexOfChild(card), 0);
    const QRect rect = card->rect();
    EXPECT_FALSE(rect.isEmpty());
    EXPECT_TRUE(viewOnScreen().contains(rect));
    EXPECT_EQ(interface->childAt(rect.center().x(), rect.center().y()), card);
    // The plain picture is not described; the rest are the view's own widgets.
    for (int index = 1; index < interface->childCount(); ++index)
        EXPECT_NE(interface->child(index)->role(), QAccessible::Graphic) << index;
    EXPECT_EQ(interface->child(0), card) << "the same child while the attachment stays";

    // The view's own widgets are children too, so the count is compared with itself and not with a
    // fixed number.
    const int before = interface->childCount();
    // Selects just the card's object character.
    view.setSelectedTextRange(Range(3, 1));
    view.deleteBackward();
    EXPECT_EQ(interface->childCount(), before - 1) << "the removed card's child goes";
    // With the card gone there may be no child at 0, in which case no role stands in.
    EXPECT_NE(interface->child(0) ? interface->child(0)->role() : QAccessible::NoRole, QAccessible::Graphic);
}

TEST_F(TextViewAccessibleAttachmentTest, ChildrenGoWithTheirView) {
    // On the heap, so that the test decides when the view dies.
    auto *other = new MirroredTextView;
    other->setAttributedString(*view.textStorage());
    QAccessibleInterface *card = QAccessible::queryAccessibleInterface(other)->child(0);
    ASSERT_TRUE(card);
    // The id is taken while the card lives; after the delete its pointer must not be used, and
    // only the id can be looked up.
    const QAccessible::Id id = QAccessible::uniqueId(card);
    EXPECT_TRUE(card->isValid());
    delete other;
    EXPECT_EQ(QAccessible::accessibleInterface(id), nullptr);
}

/// The characters and attributes of two views' texts, with paragraph
/// identifiers compared only for being there (a new paragraph's is random).
bool sameTextOfNote(const platform::AttributedString &one, const platform::AttributedString &other) {
    // Equal strings also have equal lengths, so each index below is valid in both texts.
    if (one.string() != other.string())
        return false;
    const QString identifier = QStringLiteral("paragraphIdentifier");
    // Going by character makes it irrelevant how either text divides its attributes into runs.
    for (qsizetype index = 0; index < one.length(); ++index) {
        platform::Attributes a = one.attributes(index);
        platform::Attributes b = other.attributes(index);
        // Compared before the removal below, which would hide an identifier present on one side
        // only.
        if (a.contains(identifier) != b.contains(identifier))
            return false;
        a.remove(identifier);
        b.remove(identifier);
        if (a != b)
            return false;
    }
    return true;
}

/// The editable interface on the note editor's view does what the user's
/// own edit does: a key for one character, an input method's commit for a
/// word, Return for a paragraph break, Backspace over a selection.
TEST(TextViewAccessibleEditing, EditsMatchTheUsersOwn) {
    using texteditortest::QtSession;
    // How the user's session performs the edit; the accessibility session goes by the text alone.
    enum class By { key, commit, returnKey, backspace };
    struct Case {
        const char *name;
        QStringList note;
        Range range;
        QString text;
        By by;
    };
    // Deleting Range(2, 3) from "One\nTwo" takes "e", the break and "T", which joins the
    // paragraphs into "Onwo".
    const std::vector<Case> cases{
        {"a letter", {QStringLiteral("Hello world")}, Range(5, 0), QStringLiteral("x"), By::key},
        {"a word", {QStringLiteral("Hello world")}, Range(5, 0), QStringLiteral("abc"), By::commit},
        {"at the start", {QStringLiteral("Hello"), QStringLiteral("Second")}, Range(0, 0), QStringLiteral("Z"), By::key},
        {"a new paragraph", {QStringLiteral("One"), QStringLiteral("Two")}, Range(3, 0), QStringLiteral("\n"), By::returnKey},
        {"a paragraph's tail", {QStringLiteral("Hello world")}, Range(5, 6), QString(), By::backspace},
        {"across paragraphs", {QStringLiteral("One"), QStringLiteral("Two")}, Range(2, 3), QString(), By::backspace},
    };
    for (const Case &c : cases) {
        QtSession user(texteditortest::bodyNote(c.note));
        user.select(c.range);
        switch (c.by) {
        case By::key:
            user.type(c.text);
            break;
        case By::commit:
            user.commit(c.text);
            break;
        case By::returnKey:
            user.key(Qt::Key_Return);
            break;
        case By::backspace:
            user.key(Qt::Key_Backspace);
            break;
        }
        // A second session from the same note, with no selection made: the place of the edit must
        // come from the offsets passed.
        QtSession accessed(texteditortest::bodyNote(c.note));
        QAccessibleEditableTextInterface *editable =
            QAccessible::queryAccessibleInterface(accessed.view.get())->editableTextInterface();
        // An empty text marks a deletion. It takes an exclusive end, so Range(5, 6) is passed as 5
        // and 11.
        if (c.text.isEmpty())
            editable->deleteText(int(c.range.location), int(c.range.end()));
        else
            editable->insertText(int(c.range.location), c.text);
        // The session's own helpers settle after each step, but a direct interface call does not,
        // so queued work is run before comparing.
        QtSession::settle();
        EXPECT_EQ(accessed.text(), user.text()) << c.name;
        EXPECT_TRUE(sameTextOfNote(*accessed.view->textStorage(), *user.view->textStorage())) << c.name;
        // The caret must also end where the user's does, though this session never placed one.
        EXPECT_EQ(accessed.view->selectedTextRange(), user.view->selectedTextRange()) << c.name;
    }
}

} // namespace
