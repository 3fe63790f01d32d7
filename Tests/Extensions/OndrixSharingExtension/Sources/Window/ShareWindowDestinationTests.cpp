#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include "OndrixMacEditor/TextEditor/SectionTextView.h"
#include "OndrixMacEditor/TextEditor/TitleTextView.h"
#include "OndrixMacEditor/FlatButton.h"
#include "OndrixMacEditor/SearchField.h"
#include "ShareWindowTestSupport.h"
#include "Sources/Controller/ShareViewController.h"
#include "Sources/Destinations/DestinationChooser.h"

using namespace ondrix;
using namespace sharetests;
using namespace sharewindowtests;

namespace {

const QList<SeededProject> &destinationTestsProjects() {
    static const QList<SeededProject> projects{
        {QStringLiteral("GARDEN"), QStringLiteral("Garden"), {QStringLiteral("Beds"), QStringLiteral("Roses")}},
        {QStringLiteral("TRIPS"), QStringLiteral("Trips and travel"), {QStringLiteral("Lisbon")}}};
    return projects;
}

/// Chooses a note through the menu with the mouse: the header, the
/// project's row, the note's row.
bool destinationTestsChoose(OnScreen &screen, const QString &project, const QString &note) {
    return screen.openMenu() && screen.chooseInShownMenu(project, note);
}

} // namespace

// A note chosen and nothing typed: a new note, another note or a new
// project follows without asking to save, at once and again on the next
// start, when the window opens on the last note by itself.
TEST(ShareWindowDestinations, NothingChangedMeansNoQuestionBeforeTheNextNote) {
    ShareHarness harness;
    seedProjects(harness, destinationTestsProjects());
    for (int start = 0; start < 3; ++start) {
        OnScreen screen(harness, {textItem(QStringLiteral("x"))});
        ASSERT_TRUE(screen.activate());
        if (start == 0) {
            ASSERT_TRUE(destinationTestsChoose(screen, QStringLiteral("Garden"), QStringLiteral("Beds")));
        } else {
            ASSERT_TRUE(QTest::qWaitFor([&] { return screen.controller().currentDestination().has_value(); }, patience))
                << "a later start opens on the last note";
        }
        // Past the chooser's delayed caret move.
        QTest::qWait(400);
        EXPECT_EQ(screen.controller().state(), ShareViewController::State::unedited) << start;
        EXPECT_FALSE(screen.window().doneButton()->isEnabled()) << start;

        // "+" beside the project: a new note, without a question.
        PopoverMenuPopup *popup = screen.openMenu();
        ASSERT_NE(popup, nullptr);
        PopoverMenuView &view = *popup->menuView();
        ASSERT_TRUE(QTest::qWaitFor([&] { return rowTitled(view, QStringLiteral("Roses")) >= 0; }, patience));
        QWidget *plus = view.controller()->deepestController()->displayedItems().first()->accessoryView;
        ASSERT_NE(plus, nullptr);
        clickCentre(plus);
        ASSERT_TRUE(QTest::qWaitFor([&] {
            const auto current = screen.controller().currentDestination();
            return current && current->section().title() != QStringLiteral("Beds") && shownPopup() == nullptr;
        }, patience)) << start;
        QTest::qWait(400);
        EXPECT_TRUE(screen.alerts->shown.isEmpty()) << start << ": "
            << (screen.alerts->shown.isEmpty() ? std::string() : screen.alerts->shown.first().message.toStdString());
        screen.alerts->shown.clear();
        // And on to another note, again without a question.
        ASSERT_TRUE(destinationTestsChoose(screen, QStringLiteral("Trips and travel"), QStringLiteral("Lisbon"))) << start;
        EXPECT_TRUE(screen.alerts->shown.isEmpty()) << start;
        ASSERT_TRUE(destinationTestsChoose(screen, QStringLiteral("Garden"), QStringLiteral("Beds"))) << start;
    }
}

// Typed words are changes: then the question comes, once, and its answer holds.
TEST(ShareWindowDestinations, ATypedWordAsksOnceBeforeTheNextNote) {
    ShareHarness harness;
    seedProjects(harness, destinationTestsProjects());
    auto alerts = std::make_shared<ScriptedAlerts>();
    alerts->answers = {0};  // save
    OnScreen screen(harness, {textItem(QStringLiteral("x"))}, alerts);
    ASSERT_TRUE(screen.activate());
    ASSERT_TRUE(destinationTestsChoose(screen, QStringLiteral("Garden"), QStringLiteral("Beds")));
    QTest::qWait(400);
    SectionTextView *body = screen.window().bodyView();
    ASSERT_TRUE(QTest::qWaitFor([&] { return body->hasFocus(); }, patience)) << "the caret waits at the end of the body";
    QTest::keyClicks(body, QStringLiteral(" more"));
    EXPECT_EQ(screen.controller().state(), ShareViewController::State::dirty);
    ASSERT_TRUE(destinationTestsChoose(screen, QStringLiteral("Trips and travel"), QStringLiteral("Lisbon")));
    EXPECT_EQ(alerts->shown.size(), 1);
    screen.session.reset();
    setSharedLibraryManager(nullptr);
    const std::optional<Section> beds = storedNote(harness, QStringLiteral("GARDEN"), QStringLiteral("GARDEN-N0"));
    ASSERT_TRUE(beds);
    EXPECT_TRUE(beds->paragraphs().last().contentText().string().endsWith(QStringLiteral(" more")));
}

// Return in the title moves on into the body, where typing goes on, also in
// a window that nothing activated (no window manager runs): it takes the
// keys into its focus widget without the application's focus.
TEST(ShareWindowDestinations, ReturnInTheTitleMovesIntoTheBody) {
    for (const bool activated : {true, false}) {
        SCOPED_TRACE(activated ? "activated window" : "window without a window manager");
        ShareHarness harness;
        seedProjects(harness, destinationTestsProjects());
        OnScreen screen(harness, {textItem(QStringLiteral("x"))});
        ASSERT_TRUE(screen.activate());
        ASSERT_TRUE(destinationTestsChoose(screen, QStringLiteral("Garden"), QStringLiteral("Beds")));
        QTest::qWait(400);
        ShareWindow &window = screen.window();
        if (!activated) {
            QApplication::setActiveWindow(nullptr);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !window.isActiveWindow(); }, patience));
        }
        TitleTextView *title = window.titleView();
        SectionTextView *body = window.bodyView();
        const auto focused = [&](QWidget *widget) { return activated ? widget->hasFocus() : window.focusWidget() == widget; };
        title->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([&] { return focused(title); }, patience));
        QTest::keyClick(title, Qt::Key_End);
        QTest::keyClicks(title, QStringLiteral(" bed"));
        QTest::keyClick(title, Qt::Key_Return);
        EXPECT_EQ(title->string(), QStringLiteral("Beds bed")) << "Return ends the title, it adds no line";
        ASSERT_TRUE(QTest::qWaitFor([&] { return focused(body); }, patience)) << "the body has the caret";
        QTest::keyClicks(body, QStringLiteral("z"));
        EXPECT_TRUE(body->string().contains(u'z'));
        EXPECT_TRUE(screen.alerts->shown.isEmpty());
    }
}

// Escape in the menu's notes steps back to the projects, and the next
// click there chooses the row under the pointer; Escape on the projects
// closes the menu.
TEST(ShareWindowDestinations, EscapeStepsBackAndTheNextClickStillChooses) {
    ShareHarness harness;
    seedProjects(harness, destinationTestsProjects());
    OnScreen screen(harness, {textItem(QStringLiteral("x"))});
    ASSERT_TRUE(screen.activate());
    ASSERT_TRUE(destinationTestsChoose(screen, QStringLiteral("Garden"), QStringLiteral("Beds")));

    PopoverMenuPopup *popup = screen.openMenu();
    ASSERT_NE(popup, nullptr);
    PopoverMenuView &view = *popup->menuView();
    // Keys go where the open menu has its focus, as a typed key does: sent
    // to the menu's window, not to the application's focus widget, which
    // the chooser's delayed caret move may have put in the body meanwhile.
    // On a loaded machine a rebuilt list takes the focus back a moment after
    // its rows show; the list or its search field must hold it: Escape on
    // the popup's own frame would close the whole menu instead of stepping back.
    const auto escapeInMenu = [&] {
        const bool focused = QTest::qWaitFor([&] {
            QWidget *focus = popup->focusWidget();
            return focus != nullptr && (focus == &view || view.isAncestorOf(focus));
        }, patience);
        QTest::keyClick(popup->windowHandle(), Qt::Key_Escape);
        return focused;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowTitled(view, QStringLiteral("Roses")) >= 0; }, patience))
        << "the menu opens on the note's project";
    ASSERT_TRUE(escapeInMenu());
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowTitled(view, QStringLiteral("Trips and travel")) >= 0; }, patience));
    QTest::qWait(100);
    ASSERT_EQ(shownPopup(), popup);
    clickRow(view, rowTitled(view, QStringLiteral("Trips and travel")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownPopup() == popup && rowTitled(view, QStringLiteral("Lisbon")) >= 0; }, patience))
        << "the click chose the project";
    // Back on the projects, Escape closes the menu.
    ASSERT_TRUE(escapeInMenu());
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowTitled(view, QStringLiteral("Garden")) >= 0; }, patience));
    ASSERT_TRUE(escapeInMenu());
    EXPECT_TRUE(QTest::qWaitFor([] { return shownPopup() == nullptr; }, patience));
}

// A project made with "+" is at once in the same window's menu and found by
// its search, beside the projects the main application cached.
TEST(ShareWindowDestinations, AProjectMadeWithPlusIsListedAndFoundAtOnce) {
    ShareHarness harness;
    seedProjects(harness, {{QStringLiteral("GARDEN"), QStringLiteral("Garden"), {QStringLiteral("Beds")}}});
    OnScreen screen(harness, {textItem(QStringLiteral("x"))});
    ASSERT_TRUE(screen.activate());
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen.session->chooser()->sources().sidebarItems().has_value(); }, patience));

    PopoverMenuPopup *popup = screen.openMenu();
    ASSERT_NE(popup, nullptr);
    PopoverMenuView *view = popup->menuView();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowTitled(*view, QStringLiteral("Garden")) >= 0; }, patience));
    // The top level's "+" asks for the name; it is typed and confirmed.
    bool named = false;
    QTimer::singleShot(300, [&] {
        if (auto *dialog = qobject_cast<QInputDialog *>(QApplication::activeModalWidget())) {
            QLineEdit *field = dialog->findChild<QLineEdit *>();
            if (!field)
                return;
            QTest::keyClicks(field, QStringLiteral("Allotment"));
            QTest::keyClick(field, Qt::Key_Return);
            named = true;
        }
    });
    clickCentre(view->backButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return named; }, patience));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const auto current = screen.controller().currentDestination();
        return current && current->document().title() == QStringLiteral("Allotment");
    }, patience)) << "the new project's new note is open";
    ASSERT_TRUE(QTest::qWaitFor([] { return shownPopup() == nullptr; }, patience));

    popup = screen.openMenu();
    ASSERT_NE(popup, nullptr);
    view = popup->menuView();
    if (view->controller()->submenuController())
        clickCentre(view->backButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowTitled(*view, QStringLiteral("Garden")) >= 0; }, patience));
    EXPECT_GE(rowTitled(*view, QStringLiteral("Allotment")), 0) << "listed beside the cached projects";
    QTest::keyClicks(view, QStringLiteral("allot"));
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return rowTitled(*view, QStringLiteral("Allotment")) >= 0 && rowTitled(*view, QStringLiteral("Garden")) < 0;
    }, patience)) << "and found by the search";
}

namespace sharewindowmadenotetests {

/// The notes a project's store holds that are not marked deleted.
inline QStringList liveNoteIdentifiers(ShareHarness &harness, const QString &project) {
    QStringList identifiers;
    harness.withApplicationLibrary([&](StoreManager &stores) {
        const auto store = stores.store(project, false);
        if (!store)
            return;
        for (const Section &section : store->fetchSections())
            if (!section.markedDeleted())
                identifiers.append(section.identifier());
        store->tearDownNow();
    });
    identifiers.sort();
    return identifiers;
}

} // namespace sharewindowmadenotetests

// A note made with "+" beside a project is stored at once; left without a
// save (Cancel, another note chosen, Don't Save) it is gone from the store
// again, and saved it stays.
TEST(ShareWindowDestinations, ANoteMadeWithPlusStaysOnlyWhenSaved) {
    using namespace sharewindowmadenotetests;
    enum class Ending { cancel, anotherNote, dontSave, save };
    for (const Ending ending : {Ending::cancel, Ending::anotherNote, Ending::dontSave, Ending::save}) {
        SCOPED_TRACE(int(ending));
        ShareHarness harness;
        seedProjects(harness, {{QStringLiteral("GARDEN"), QStringLiteral("Garden"), {QStringLiteral("Beds")}}});
        const QStringList before = liveNoteIdentifiers(harness, QStringLiteral("GARDEN"));
        OnScreen screen(harness, {textItem(QStringLiteral("x"))});
        ASSERT_TRUE(screen.activate());
        ASSERT_TRUE(QTest::qWaitFor([&] { return screen.session->chooser()->sources().sidebarItems().has_value(); }, patience));
        PopoverMenuPopup *popup = screen.openMenu();
        ASSERT_NE(popup, nullptr);
        PopoverMenuView *view = popup->menuView();
        ASSERT_TRUE(QTest::qWaitFor([&] { return rowTitled(*view, QStringLiteral("Garden")) >= 0; }, patience));
        clickRow(*view, rowTitled(*view, QStringLiteral("Garden")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return rowTitled(*view, QStringLiteral("Beds")) >= 0; }, patience));
        QWidget *plus = view->controller()->deepestController()->displayedItems().first()->accessoryView;
        ASSERT_NE(plus, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return plus->isVisible(); }, patience));
        clickCentre(plus);
        ASSERT_TRUE(QTest::qWaitFor([&] {
            const auto current = screen.controller().currentDestination();
            return current && current->document().identifier() == QStringLiteral("GARDEN") &&
                   !before.contains(current->section().identifier());
        }, patience));
        const QString made = screen.controller().currentDestination()->section().identifier();
        ASSERT_TRUE(liveNoteIdentifiers(harness, QStringLiteral("GARDEN")).contains(made)) << "stored at once";
        ASSERT_TRUE(QTest::qWaitFor([] { return shownPopup() == nullptr; }, patience));

        if (ending == Ending::dontSave || ending == Ending::save) {
            SectionTextView *body = screen.window().bodyView();
            body->setFocus(Qt::OtherFocusReason);
            ASSERT_TRUE(QTest::qWaitFor([&] { return body->hasFocus(); }));
            QTest::keyClicks(body, QStringLiteral("Seeds to buy"));
        }
        switch (ending) {
        case Ending::cancel: clickCentre(screen.window().cancelButton()); break;
        case Ending::save: clickCentre(screen.window().doneButton()); break;
        case Ending::anotherNote:
        case Ending::dontSave: {
            if (ending == Ending::dontSave)
                screen.alerts->answers = {2};
            popup = screen.openMenu();
            ASSERT_NE(popup, nullptr);
            view = popup->menuView();
            ASSERT_TRUE(QTest::qWaitFor([&] { return rowTitled(*view, QStringLiteral("Beds")) >= 0; }, patience));
            clickRow(*view, rowTitled(*view, QStringLiteral("Beds")));
            ASSERT_TRUE(QTest::qWaitFor([&] {
                const auto current = screen.controller().currentDestination();
                return current && current->section().title() == QStringLiteral("Beds");
            }, patience));
            clickCentre(screen.window().cancelButton());
            break;
        }
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return screen.completions == 1; }, patience));
        screen.session.reset();
        setSharedLibraryManager(nullptr);
        const QStringList after = liveNoteIdentifiers(harness, QStringLiteral("GARDEN"));
        if (ending == Ending::save) {
            EXPECT_TRUE(after.contains(made)) << "a saved note stays";
        } else {
            EXPECT_EQ(after, before) << "nothing unsaved stays";
        }
    }
}

// The destination menu's search field is drawn as soon as the menu opens,
// before anything is clicked or typed: its box stands out from the bar and
// its placeholder is written in it.
TEST(ShareWindowDestinations, TheMenusSearchFieldIsVisibleBeforeItIsClicked) {
    ShareHarness harness;
    seedProjects(harness, {{QStringLiteral("GARDEN"), QStringLiteral("Garden"), {QStringLiteral("Beds")}}});
    OnScreen screen(harness, {textItem(QStringLiteral("x"))});
    ASSERT_TRUE(screen.activate());
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen.session->chooser()->sources().sidebarItems().has_value(); }, patience));
    PopoverMenuPopup *popup = screen.openMenu();
    ASSERT_NE(popup, nullptr);
    PopoverMenuView *view = popup->menuView();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowTitled(*view, QStringLiteral("Garden")) >= 0; }, patience));
    QWidget *field = view->searchField();
    ASSERT_TRUE(field->isVisible());
    EXPECT_FALSE(field->hasFocus());
    const QImage shown = popup->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(shown.save(screenshotPath(QStringLiteral("share-window-menu-search.png"))));
    const qreal ratio = shown.devicePixelRatio();
    const QRect box(field->mapTo(popup, QPoint(0, 0)), field->size());
    const auto pixel = [&](const QPoint &at) { return shown.pixel(QPoint(int(at.x() * ratio), int(at.y() * ratio))); };
    // Its frame stands out from the bar around it, and its placeholder is
    // written inside: dark ink in the middle of a light box.
    const QRgb bar = pixel(QPoint(box.center().x(), box.top() - 3));
    int frame = 0;
    for (int x = box.left() + 4; x < box.right() - 4; ++x)
        frame += std::abs(qGray(pixel(QPoint(x, box.top()))) - qGray(bar)) > 12 ||
                 std::abs(qGray(pixel(QPoint(x, box.top() + 1))) - qGray(bar)) > 12;
    EXPECT_GT(frame, (box.width() - 8) * 9 / 10) << "the box's frame is drawn";
    const QRgb inside = pixel(QPoint(box.left() + 4, box.center().y()));
    int ink = 0;
    for (int y = box.top() + 3; y < box.bottom() - 2; ++y)
        for (int x = box.center().x() - 40; x < box.center().x() + 40; ++x)
            ink += std::abs(qGray(pixel(QPoint(x, y))) - qGray(inside)) > 40;
    EXPECT_GT(ink, 15) << "the placeholder is written in it";
    popup->close();
}
