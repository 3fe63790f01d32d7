// Insert pressed before any note was chosen (a first share, or the first one
// after a run that was killed): the share either lands in the note the person
// then chooses, or the person hears that it was not stored and the program
// does not end as a success.
#include <QApplication>
#include <QTest>
#include "OndrixMacEditor/TextEditor/SectionTextView.h"
#include "ShareWindowTestSupport.h"
#include "Sources/Controller/ShareViewController.h"

using namespace ondrix;
using namespace sharetests;
using namespace sharewindowtests;

namespace unchosennotetests {

/// Many shared texts, as a large manifest brings them.
inline QList<platform::ExtensionItem> manySharedTexts(int count) {
    QList<platform::ExtensionItem> items;
    for (int index = 0; index < count; ++index)
        items.append(textItem(QStringLiteral("shared line %1").arg(index)));
    return items;
}


const QList<SeededProject> &unchosenNoteProjects() {
    static const QList<SeededProject> projects{
        {QStringLiteral("GARDEN"), QStringLiteral("Garden"), {QStringLiteral("Beds")}}};
    return projects;
}

} // namespace unchosennotetests

using namespace unchosennotetests;

// Insert, then the note, then Save: every shared text is in the stored note
// and the program ends as a success.
TEST(ShareWindowUnchosenNote, InsertBeforeChoosingANoteStoresTheItemsInTheNoteChosen) {
    constexpr int count = 300;
    ShareHarness harness;
    seedProjects(harness, unchosenNoteProjects());
    OnScreen screen(harness, manySharedTexts(count));
    ASSERT_TRUE(screen.activate());
    ASSERT_FALSE(screen.controller().currentDestination().has_value());

    clickCentre(screen.window().insertButton());
    EXPECT_TRUE(screen.controller().insertWaitsForDestination());
    ASSERT_TRUE(screen.chooseInShownMenu(QStringLiteral("Garden"), QStringLiteral("Beds")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen.controller().hasInsertedContent(); }, patience))
        << "the chosen note receives what Insert asked for";
    EXPECT_TRUE(screen.window().bodyView()->string().endsWith(QStringLiteral("shared line %1").arg(count - 1)));

    clickCentre(screen.window().doneButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen.completions == 1; }, patience));
    EXPECT_EQ(screen.session->exitStatus(), 0);
    EXPECT_TRUE(screen.alerts->shown.isEmpty());

    const std::optional<Section> stored = storedNote(harness, QStringLiteral("GARDEN"), QStringLiteral("GARDEN-N0"));
    ASSERT_TRUE(stored.has_value());
    QStringList texts;
    for (const Paragraph &paragraph : stored->paragraphs())
        texts.append(paragraph.contentText().string());
    for (const int index : {0, count / 2, count - 1})
        EXPECT_TRUE(texts.contains(QStringLiteral("shared line %1").arg(index))) << index;
}

// Insert, no note chosen, Save: the window says the items were not saved and
// stays; leaving then ends the program with a failure status.
TEST(ShareWindowUnchosenNote, SavingWithoutANoteSaysSoAndEndsAsAFailure) {
    ShareHarness harness;
    seedProjects(harness, unchosenNoteProjects());
    OnScreen screen(harness, manySharedTexts(20));
    ASSERT_TRUE(screen.activate());

    clickCentre(screen.window().insertButton());
    ASSERT_TRUE(QTest::qWaitFor([] { return shownPopup() != nullptr; }, patience));
    QTest::keyClick(shownPopup(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([] { return shownPopup() == nullptr; }, patience));

    screen.alerts->answers = {0};
    screen.controller().done();
    ASSERT_EQ(screen.alerts->shown.size(), 1);
    EXPECT_EQ(screen.alerts->shown.first().message, QStringLiteral("The shared items were not saved"));
    EXPECT_EQ(screen.completions, 0) << "the window stays, so a note can still be chosen";

    clickCentre(screen.window().cancelButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen.completions == 1; }, patience));
    EXPECT_NE(screen.session->exitStatus(), 0);
}

namespace unchosennotetests {

/// Whether the share had a note at the moment its window was first exposed.
class NoteAtFirstExpose : public QObject {
public:
    explicit NoteAtFirstExpose(const ShareViewController &controller) : m_controller(controller) {}
    std::optional<bool> hadNote;
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Expose && !hadNote && static_cast<QWindow *>(watched)->isExposed())
            hadNote = m_controller.currentDestination().has_value();
        return false;
    }

private:
    const ShareViewController &m_controller;
};

} // namespace unchosennotetests

// The window reopens on the last note, but is on the screen before that note
// fills it: however long the note, the window comes as fast as an empty one.
TEST(ShareWindowUnchosenNote, TheWindowIsShownBeforeTheLastNoteFillsIt) {
    ShareHarness harness;
    seedProjects(harness, unchosenNoteProjects());
    {
        OnScreen first(harness, {textItem(QStringLiteral("x"))});
        ASSERT_TRUE(first.activate());
        first.controller().showDestination(ShareHarness::seededProject(), ShareHarness::seededNote());
        first.controller().cancel();
    }
    std::optional<ShareSession> session;
    session.emplace(QList<platform::ExtensionItem>{textItem(QStringLiteral("y"))}, [] {}, harness.extensionRoots(),
                    std::make_shared<ScriptedAlerts>());
    NoteAtFirstExpose watcher(*session->controller());
    session->window().winId();
    session->window().windowHandle()->installEventFilter(&watcher);
    session->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&session->window(), patience));
    ASSERT_TRUE(watcher.hadNote.has_value());
    EXPECT_FALSE(*watcher.hadNote) << "the note waits for the window";
    ASSERT_TRUE(QTest::qWaitFor([&] { return session->controller()->currentDestination().has_value(); }, patience));
    EXPECT_EQ(session->controller()->currentDestination()->section().identifier(),
              ShareHarness::seededNote().identifier());
    EXPECT_FALSE(session->window().bodyView()->string().isEmpty());
    session->window().windowHandle()->removeEventFilter(&watcher);
    session->controller()->cancel();
    session.reset();
    setSharedLibraryManager(nullptr);
}
