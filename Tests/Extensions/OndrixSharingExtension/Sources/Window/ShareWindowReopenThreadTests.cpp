// The window reopens the last note on a thread of its own: while a large
// note is read the window answers, keeps what is typed, lets Insert and
// Done wait for the note, and drops the read when Cancel or another note
// comes first.
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTest>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include "Editing/SectionTextViewEditor.h"
#include "Models/Paragraph.h"
#include "OndrixMacEditor/FlatButton.h"
#include "OndrixMacEditor/TextEditor/BlockOffsetDocumentLayout.h"
#include "OndrixMacEditor/TextEditor/SectionTextView.h"
#include "OndrixMacEditor/TextEditor/TextDocumentMirror.h"
#include "Platform/Values/AttributedString.h"
#include "ShareWindowTestSupport.h"
#include "Sources/Controller/ShareNoteRead.h"
#include "Sources/Controller/ShareViewController.h"

using namespace ondrix;
using namespace sharetests;
using namespace sharewindowtests;

namespace {

/// Holds every read of a reopened note at its end, the note read but not
/// handed on yet, until released, and counts the reads that ended.
/// Released (and unhooked) when it goes.
class ReopenReadGate {
public:
    ReopenReadGate() {
        // Only the second hook is set. It blocks the thread that runs it, so the read stays
        // unfinished while the test goes on using the window.
        ShareNoteRead::setReadHooks({}, [this] {
            std::unique_lock lock(m_mutex);
            // Neither this flag nor m_released is ever set back. Once a read has arrived,
            // holdsARead() stays true, even after release, and reads that come after the release
            // pass straight through. Each test run therefore makes a new gate.
            m_waiting = true;
            // The predicate covers a release that came before the read, when the wait returns at
            // once, and also spurious wake-ups.
            m_condition.wait(lock, [this] { return m_released; });
            m_ended.fetch_add(1);
        });
    }
    ~ReopenReadGate() {
        // Releasing comes before unhooking, since clearing the hooks does not wake a thread that
        // already sleeps in one.
        release();
        ShareNoteRead::setReadHooks({}, {});
    }
    // The hook holds this object's address. A copy would not be the gate that reads wait at, yet
    // its destructor would clear the hooks of the original.
    ReopenReadGate(const ReopenReadGate &) = delete;
    ReopenReadGate &operator=(const ReopenReadGate &) = delete;

    [[nodiscard]] bool holdsARead() {
        const std::lock_guard lock(m_mutex);
        return m_waiting;
    }
    // May be called repeatedly: the tests, their scope guards and the destructor all do so. The
    // flag changes under the mutex, so a reader cannot check it, miss the change and then sleep
    // through the notification.
    void release() {
        {
            const std::lock_guard lock(m_mutex);
            m_released = true;
        }
        m_condition.notify_all();
    }
    // Rises while the read is still inside the hook, so a count of 1 does not yet mean that the
    // window has had the chance to receive the result.
    [[nodiscard]] int ended() const { return m_ended.load(); }

private:
    std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_waiting = false;
    bool m_released = false;
    std::atomic<int> m_ended{0};
};

/// About `characters` characters in numbered paragraphs, so a lost,
/// doubled or reordered paragraph shows.
QString reopenTestText(qsizetype characters) {
    return numberedParagraphsText(characters, QStringLiteral("of kept words "), 5, 19);
}

/// The seeded note grown by `text` through a first window that ends with
/// Done, so the next window reopens it; what went wrong, or nothing.
std::string reopenSaveLargeNote(ShareHarness &harness, const QString &text) {
    OnScreen first(harness, {textItem(QStringLiteral("A few words"))});
    // Failures are returned as text because GoogleTest's ASSERT macros work only in functions
    // returning void. The caller compares the result with an empty string, so the reason is
    // printed.
    if (!first.activate())
        return "the first window did not come up";
    first.controller().showDestination(ShareHarness::seededProject(), ShareHarness::seededNote());
    // The insertion replaces the selection, so the caret first goes to the end to keep the seeded
    // lines. The leading newline then starts a new paragraph, giving "First line", "Second line"
    // and the numbered text. Insert is never clicked, so "A few words" does not get into the note.
    first.window().moveInsertionPointToEndOfBody();
    first.controller().textViewController()->sectionTextViewEditor()->insertReplacingSelection(
        platform::AttributedString(QStringLiteral("\n") + text));
    clickCentre(first.window().doneButton());
    if (!QTest::qWaitFor([&] { return first.completions == 1; }, 120000))
        return "the first window did not finish";
    return {};
}

// Joins the stored paragraphs with newlines, the form the body's string has, so one expected text
// serves for both the window and the store.
QString reopenStoredText(ShareHarness &harness) {
    return storedParagraphTexts(harness, QStringLiteral("P1"), QStringLiteral("N1")).join(u'\n');
}

/// The second window, on screen with its read of the large note held.
bool reopenWindowWaitsForNote(OnScreen &screen, ReopenReadGate &gate) {
    // The order matters: the controller is asked only once the gate holds the read, when the read
    // can no longer finish between the check and the caller's next step.
    return screen.activate() && QTest::qWaitFor([&] { return gate.holdsARead(); }, patience) &&
           screen.controller().isReadingNote();
}

} // namespace

TEST(ShareWindowReopenThreadTests, ALargeNoteArrivesWithItsEndShownAndKeysTypedMeanwhileFollowIt) {
    ShareHarness harness;
    const QString text = reopenTestText(1024 * 1024);
    const QString note = QStringLiteral("First line\nSecond line\n") + text;
    ASSERT_EQ(reopenSaveLargeNote(harness, text), "");
    // Made after the first window has finished, so nothing that window reads is held. It is
    // declared before the second window so that it outlives it: locals go in reverse order, first
    // the scope guard that releases, then the window, then the gate its read may still be using.
    ReopenReadGate gate;
    OnScreen second(harness, {textItem(QStringLiteral("More words"))});
    // A window that goes waits for its read: the read goes on first.
    const auto releaseFirst = qScopeGuard([&] { gate.release(); });
    ASSERT_TRUE(reopenWindowWaitsForNote(second, gate));
    ShareWindow &window = second.window();
    SectionTextView *body = window.bodyView();

    // While the note is read the body holds nothing to edit, and what is
    // typed into it waits.
    EXPECT_TRUE(window.showsNoteLoading());
    EXPECT_FALSE(second.controller().currentDestination().has_value());
    EXPECT_FALSE(body->isEditable());
    EXPECT_FALSE(window.doneButton()->isEnabled()) << "nothing to save yet";
    EXPECT_TRUE(window.cancelButton()->isEnabled());
    QTest::keyClicks(body, QStringLiteral(" typed early"));
    EXPECT_EQ(body->string(), QString());

    gate.release();
    // The end of the read is not enough: its result still has to reach the window, and this wait
    // runs the event loop that lets it arrive.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !second.controller().isLoadingNote(); }, 120000));
    ASSERT_TRUE(second.controller().currentDestination().has_value());
    EXPECT_FALSE(window.showsNoteLoading());
    EXPECT_TRUE(body->isEditable());
    EXPECT_EQ(textDifference(body->string(), note + QStringLiteral(" typed early")), "")
        << "the note whole, the keys typed meanwhile after its end";
    const qsizetype end = body->string().size();
    // The caret stands behind the early keys with nothing selected. " typed early" has 12
    // characters, so the expected location is the note's length plus 12.
    EXPECT_EQ(body->selectedRange(), platform::Range(end, 0));

    const auto *layout = qobject_cast<const BlockOffsetDocumentLayout *>(body->mirror().document().documentLayout());
    ASSERT_NE(layout, nullptr);
    // The caret's rectangle and the scroll bar's maximum are settled only when the whole document
    // is laid out; compared earlier, they could match at a place that is not the end.
    ASSERT_TRUE(QTest::qWaitFor([&] { return layout->isLaidOutWhole(); }, 120000));
    QCoreApplication::processEvents();
    EXPECT_TRUE(QRectF(body->viewport()->rect()).contains(body->caretRect())) << "the end is shown";
    EXPECT_EQ(body->verticalScrollBar()->value(), body->verticalScrollBar()->maximum());

    clickCentre(window.doneButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return second.completions == 1; }, 120000));
    EXPECT_EQ(textDifference(reopenStoredText(harness), note + QStringLiteral(" typed early")), "");
}

TEST(ShareWindowReopenThreadTests, CancelOrAnotherNoteWhileTheNoteIsReadDropsTheRead) {
    enum class Step { cancel, closeWindow, chooseAnotherNote };
    const struct {
        const char *name;
        Step step;
    } cases[] = {
        {"Cancel", Step::cancel},
        {"the window closed", Step::closeWindow},
        {"another note chosen", Step::chooseAnotherNote},
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.name);
        ShareHarness harness;
        // Gives the third case a note to switch to. Its body starts as "About Roses" and it is
        // stored under GARDEN-N0, which the checks below rely on.
        seedProjects(harness, {{QStringLiteral("GARDEN"), QStringLiteral("Garden"), {QStringLiteral("Roses")}}});
        const QString text = reopenTestText(256 * 1024);
        const QString note = QStringLiteral("First line\nSecond line\n") + text;
        ASSERT_EQ(reopenSaveLargeNote(harness, text), "");
        ReopenReadGate gate;
        // Optional, so that the window can be destroyed before the last look at the store. The
        // list's type is spelled out because a braced list cannot be deduced through the in-place
        // constructor.
        std::optional<OnScreen> second(std::in_place, harness, QList<platform::ExtensionItem>{textItem(QStringLiteral("More"))});
        const auto releaseFirst = qScopeGuard([&] { gate.release(); });
        ASSERT_TRUE(reopenWindowWaitsForNote(*second, gate));
        ShareWindow &window = second->window();
        switch (entry.step) {
        case Step::cancel:
            clickCentre(window.cancelButton());
            // Checked without waiting: the read is still held at the gate, so the share must have
            // completed without it.
            EXPECT_EQ(second->completions, 1);
            break;
        case Step::closeWindow:
            window.close();
            EXPECT_EQ(second->completions, 1);
            break;
        case Step::chooseAnotherNote:
            ASSERT_TRUE(second->openMenu() && second->chooseInShownMenu(QStringLiteral("Garden"), QStringLiteral("Roses")));
            // The old read is still blocked in the gate here, so the controller must have let go
            // of it rather than waited for its end.
            EXPECT_FALSE(second->controller().isReadingNote());
            EXPECT_FALSE(window.showsNoteLoading());
            EXPECT_TRUE(window.bodyView()->isEditable());
            break;
        }
        // The read ends after all; what it found is not shown.
        gate.release();
        ASSERT_TRUE(QTest::qWaitFor([&] { return gate.ended() == 1; }, patience));
        // The count rises before the read hands its result on, so the event loop runs a little
        // longer to give a result that was wrongly kept the time to show up.
        QTest::qWait(100);
        if (entry.step == Step::chooseAnotherNote) {
            ASSERT_TRUE(second->controller().currentDestination().has_value());
            EXPECT_EQ(second->controller().currentDestination()->section().title(), QStringLiteral("Roses"));
            EXPECT_EQ(window.bodyView()->string(), QStringLiteral("About Roses"));
            EXPECT_EQ(window.headerButton()->text(), QStringLiteral("Garden"));
            EXPECT_EQ(window.overlay(), nullptr) << "the window still shows the chosen note, asking for none";
            // The chosen note stays the window's: typing goes into it.
            window.moveInsertionPointToEndOfBody();
            QTest::keyClicks(window.bodyView(), QStringLiteral(" and more"));
            clickCentre(window.doneButton());
            ASSERT_TRUE(QTest::qWaitFor([&] { return second->completions == 1; }, 120000));
            const std::optional<Section> roses = storedNote(harness, QStringLiteral("GARDEN"), QStringLiteral("GARDEN-N0"));
            ASSERT_TRUE(roses && !roses->paragraphs().isEmpty());
            // "About Roses" and the typed " and more" in one paragraph show that Done saved the
            // chosen note, not the one whose read was dropped.
            EXPECT_EQ(roses->paragraphs().first().contentText().string(), QStringLiteral("About Roses and more"));
        } else {
            EXPECT_FALSE(second->controller().currentDestination().has_value());
            EXPECT_EQ(window.bodyView()->string(), QString());
        }
        // The window goes; nothing of the read reaches it.
        second.reset();
        // Checked in all three cases; for the chosen note it also shows that " and more" did not
        // end up in the large note.
        EXPECT_EQ(textDifference(reopenStoredText(harness), note), "") << "the reopened note is as it was";
    }
}

TEST(ShareWindowReopenThreadTests, InsertAndDoneWhileTheNoteIsReadStoreTheNoteWithTheSharedItems) {
    const struct {
        const char *name;
        bool clickDoneWhileRead;
    } cases[] = {
        {"Insert while read, Done after", false},
        {"Insert and Done while read", true},
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.name);
        ShareHarness harness;
        const QString text = reopenTestText(512 * 1024);
        const QString note = QStringLiteral("First line\nSecond line\n") + text;
        ASSERT_EQ(reopenSaveLargeNote(harness, text), "");
        ReopenReadGate gate;
        OnScreen second(harness, {textItem(QStringLiteral("Shared while waiting"))});
        const auto releaseFirst = qScopeGuard([&] { gate.release(); });
        ASSERT_TRUE(reopenWindowWaitsForNote(second, gate));
        ShareWindow &window = second.window();
        // Insert can be used during the read, unlike Done, which becomes available only once items
        // are waiting to be saved.
        ASSERT_TRUE(window.insertButton()->isEnabled());
        clickCentre(window.insertButton());
        EXPECT_TRUE(second.controller().insertWaitsForDestination());
        EXPECT_EQ(shownPopup(), nullptr) << "the note the items go to is on its way: no chooser";
        EXPECT_EQ(window.bodyView()->string(), QString());
        if (entry.clickDoneWhileRead) {
            ASSERT_TRUE(window.doneButton()->isEnabled()) << "the items wait to be saved";
            clickCentre(window.doneButton());
            // The second click must add nothing: the share still completes once, and the stored
            // text below holds the shared words once.
            clickCentre(window.doneButton());
            EXPECT_EQ(second.completions, 0) << "Done waits for the note";
        }
        gate.release();
        ASSERT_TRUE(QTest::qWaitFor([&] { return second.controller().hasInsertedContent(); }, 120000));
        // The shared text becomes a paragraph of its own after the whole note, although Insert was
        // clicked while the body was still empty.
        EXPECT_EQ(textDifference(window.bodyView()->string(), note + QStringLiteral("\nShared while waiting")), "");
        // In the other case the Done clicked during the read has to finish the share by itself;
        // another click here would hide that it had been lost.
        if (!entry.clickDoneWhileRead)
            clickCentre(window.doneButton());
        ASSERT_TRUE(QTest::qWaitFor([&] { return second.completions == 1; }, 120000));
        EXPECT_TRUE(second.controller().sharedContentIsStored());
        EXPECT_EQ(textDifference(reopenStoredText(harness), note + QStringLiteral("\nShared while waiting")), "");
    }
}
