#include <QApplication>
#include <QClipboard>
#include <QScreen>
#include <QDialog>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include "LibraryManager/Preferences/Preferences.h"
#include "Models/ParagraphStyle.h"
#include "OndrixMacEditor/BlurView.h"
#include "OndrixMacEditor/DotButton.h"
#include "OndrixMacEditor/FlatButton.h"
#include "OndrixMacEditor/TextEditor/Inspector/SectionTextViewInspectorController.h"
#include "OndrixMacEditor/TextEditor/ParagraphInfoPopover.h"
#include "OndrixMacEditor/SpringButton.h"
#include "OndrixMacEditor/TextEditor/SectionRulerView.h"
#include "OndrixMacEditor/TextEditor/SectionTextView.h"
#include "OndrixMacEditor/TextEditor/SectionTextViewController.h"
#include "Platform/Values/AttributedString.h"
#include "ShareWindowTestSupport.h"
#include "Sources/Controller/ShareViewController.h"
#include "Sources/Destinations/DestinationChooser.h"
#include "Sources/Overlay/SharingOverlayView.h"
#include "Sources/Window/ElidingLabel.h"
#include "Editing/SectionTextViewEditor.h"

using namespace ondrix;
using namespace sharetests;
using namespace sharewindowtests;

namespace {

} // namespace

// Every button of the window, clicked with the mouse on its middle, does
// its work: the note's dot, Insert, Done.
TEST(ShareWindowClicks, EveryButtonOfTheWindowDoesItsWork) {
    ShareHarness harness;
    OnScreen screen(harness, {textItem(QStringLiteral("Shared words"))});
    ASSERT_TRUE(screen.activate());
    ShareWindow &window = screen.window();
    screen.controller().showDestination(ShareHarness::seededProject(), ShareHarness::seededNote());
    EXPECT_FALSE(window.doneButton()->isEnabled());

    const bool dot = window.dotButtonIsOn();
    // The welcome overlay fades away once a note is shown.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.findChildren<SharingOverlayView *>().isEmpty(); }, patience));
    clickCentre(window.dotButton());
    EXPECT_NE(window.dotButtonIsOn(), dot) << "the dot toggles";
    EXPECT_EQ(screen.controller().state(), ShareViewController::State::dirty) << "and the note is changed";
    EXPECT_TRUE(window.doneButton()->isEnabled());

    window.moveInsertionPointToEndOfBody();
    clickCentre(window.insertButton());
    EXPECT_TRUE(screen.controller().hasInsertedContent());
    EXPECT_TRUE(window.bodyView()->string().endsWith(QStringLiteral("Shared words"))) << window.bodyView()->string().toStdString();

    clickCentre(window.doneButton());
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen.completions == 1; }, patience));
}

TEST(ShareWindowClicks, CancelEndsTheRequest) {
    ShareHarness harness;
    OnScreen screen(harness, {textItem(QStringLiteral("x"))});
    ASSERT_TRUE(screen.activate());
    clickCentre(screen.window().cancelButton());
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen.completions == 1; }, patience));
}

// The destination menu's own buttons and rows, clicked: Recent opens the
// recent notes and a row of them opens that note; the back button leads
// back; "+" beside a project makes a note in it; the new-project button asks
// for a name.
TEST(ShareWindowClicks, EveryButtonAndRowOfTheDestinationMenuDoesItsWork) {
    ShareHarness harness;
    seedProjects(harness, {{QStringLiteral("GARDEN"), QStringLiteral("Garden"), {QStringLiteral("Beds"), QStringLiteral("Roses")}}});
    // The notes saved earlier, as saving records them.
    {
        Section recent = ShareHarness::seededNote();
        recent.setParagraphs({});
        Preferences::set(QVariant(QVariantList{recent.propertyDictionaryExcludingChildren()}),
                         PreferenceKey(QStringLiteral("recentlyEditedSections"), true));
    }
    OnScreen screen(harness, {textItem(QStringLiteral("x"))});
    ASSERT_TRUE(screen.activate());
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen.session->chooser()->sources().sidebarItems().has_value(); }, patience));

    PopoverMenuPopup *popup = screen.openMenu();
    ASSERT_NE(popup, nullptr);
    PopoverMenuView *view = popup->menuView();
    ASSERT_TRUE(view->accessoryButton()->isVisible()) << "the top level has the Recent button";
    clickCentre(view->accessoryButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowTitled(*view, QStringLiteral("Groceries")) >= 0; }, patience))
        << "Recent lists the note saved before";
    EXPECT_FALSE(view->accessoryButton()->isVisible()) << "the recent notes have no Recent button";
    EXPECT_TRUE(popup->grab().save(screenshotPath(QStringLiteral("share-window-recent.png"))));
    // Back to the projects, and into Recent again to choose the note.
    ASSERT_TRUE(view->backButton()->isVisible());
    clickCentre(view->backButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowTitled(*view, QStringLiteral("Garden")) >= 0; }, patience));
    clickCentre(view->accessoryButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowTitled(*view, QStringLiteral("Groceries")) >= 0; }, patience));
    clickRow(*view, rowTitled(*view, QStringLiteral("Groceries")));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const auto current = screen.controller().currentDestination();
        return current && current->section().identifier() == QStringLiteral("N1");
    }, 3000)) << "a recent note opens";
    ASSERT_TRUE(QTest::qWaitFor([] { return shownPopup() == nullptr; }, patience));

    // The menu opens on the note's project; its back button leads to the projects.
    popup = screen.openMenu();
    ASSERT_NE(popup, nullptr);
    view = popup->menuView();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowTitled(*view, QStringLiteral("Groceries")) >= 0; }, patience));
    clickCentre(view->backButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowTitled(*view, QStringLiteral("Garden")) >= 0; }, patience));
    // A project row opens its notes; "+" beside the project makes a new note there.
    clickRow(*view, rowTitled(*view, QStringLiteral("Garden")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowTitled(*view, QStringLiteral("Roses")) >= 0; }, patience));
    QWidget *plus = view->controller()->deepestController()->displayedItems().first()->accessoryView;
    ASSERT_NE(plus, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return plus->isVisible(); }, patience));
    clickCentre(plus);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const auto current = screen.controller().currentDestination();
        return current && current->document().identifier() == QStringLiteral("GARDEN") &&
               !current->section().identifier().startsWith(QStringLiteral("GARDEN-N"));
    }, 3000)) << "a new note in the project";
    EXPECT_TRUE(screen.alerts->shown.isEmpty()) << "nothing was changed, nothing to save";
    ASSERT_TRUE(QTest::qWaitFor([] { return shownPopup() == nullptr; }, patience));

    // The top level's new-project button asks for the name.
    popup = screen.openMenu();
    ASSERT_NE(popup, nullptr);
    view = popup->menuView();
    if (view->controller()->submenuController())
        clickCentre(view->backButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowTitled(*view, QStringLiteral("Garden")) >= 0; }, patience));
    bool asked = false;
    QTimer::singleShot(300, [&] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            asked = true;
            dialog->reject();
        }
    });
    clickCentre(view->backButton());
    EXPECT_TRUE(QTest::qWaitFor([&] { return asked; }, patience)) << "the new-project button asks for a name";
}

// A click on Insert leaves the caret where the person put it: the items go
// in there, whole, and the caret right after them (a long text goes in over
// several slices); only a body that had no caret takes them at its end.
TEST(ShareWindowClicks, InsertByClickPutsTheItemsAtTheCaretOfTheBody) {
    QString longText;
    for (int line = 0; longText.size() < 300 * 1024; ++line)
        longText += QStringLiteral("Line %1 of a long shared text.\n").arg(line);
    longText.chop(1);
    const QString shortText = QStringLiteral("Shared words");
    const struct {
        const char *name;
        bool caretInBody;
        bool endsInEmptyLine;
        QString shared;
    } cases[] = {
        {"the caret after the first line", true, false, shortText},
        {"the caret after the first line of a note ending in an empty line", true, true, shortText},
        {"a long text after the first line of a note ending in an empty line", true, true, longText},
        {"the caret in the title", false, false, shortText},
    };
    for (const auto &[name, caretInBody, endsInEmptyLine, shared] : cases) {
        SCOPED_TRACE(name);
        ShareHarness harness;
        OnScreen screen(harness, {textItem(shared)});
        ASSERT_TRUE(screen.activate());
        ShareWindow &window = screen.window();
        ASSERT_TRUE(screen.showSeededNote());
        SectionTextView &body = *window.bodyView();
        window.moveInsertionPointToEndOfBody();
        QTest::keyClicks(&body, QStringLiteral("first line"));
        QTest::keyClick(&body, Qt::Key_Return);
        QTest::keyClicks(&body, QStringLiteral("last line"));
        if (endsInEmptyLine)
            QTest::keyClick(&body, Qt::Key_Return);
        const QString typed = body.string();
        const qsizetype firstLineEnd = typed.indexOf(QStringLiteral("first line")) + 10;
        if (caretInBody)
            clickAt(body.viewport(), characterBox(body, firstLineEnd - 1).center() + QPoint(4, 0));
        else
            clickCentre(window.titleView());
        ASSERT_EQ(body.hasFocus(), caretInBody);
        if (caretInBody) {
            ASSERT_EQ(body.selectedRange().location, firstLineEnd);
        }

        clickCentre(window.insertButton());
        ASSERT_TRUE(QTest::qWaitFor([&] { return screen.controller().hasInsertedContent(); }, patience));
        const QString shown = body.string();
        const qsizetype at = shown.indexOf(shared);
        ASSERT_GE(at, 0) << "the shared text went in whole";
        if (caretInBody) {
            EXPECT_LT(at, shown.indexOf(QStringLiteral("last line")));
            EXPECT_EQ(body.selectedRange(), platform::Range(at + shared.size(), 0)) << "the caret follows what went in";
        } else {
            EXPECT_TRUE(shown.endsWith(shared));
        }
        screen.controller().cancel();
    }
}

// Insert before any note is chosen has nowhere to put the items: the
// destination chooser opens to ask, and nothing goes in yet.
TEST(ShareWindowClicks, InsertBeforeANoteIsChosenOpensTheChooser) {
    ShareHarness harness;
    OnScreen screen(harness, {textItem(QStringLiteral("Shared words"))});
    ASSERT_TRUE(screen.activate());
    ASSERT_FALSE(screen.controller().currentDestination().has_value());
    clickCentre(screen.window().insertButton());
    EXPECT_TRUE(QTest::qWaitFor([] { return shownPopup() != nullptr; }, patience)) << "the chooser asks where the items go";
    EXPECT_FALSE(screen.controller().hasInsertedContent());
    if (PopoverMenuPopup *popup = shownPopup())
        popup->close();
}

// The footer tells what was shared until it is inserted; then its band holds
// only the action button, whose click opens the body's menu.
TEST(ShareWindowClicks, TheActionButtonFollowsInsertionAndOpensItsMenu) {
    ShareHarness harness;
    OnScreen screen(harness, {textItem(QStringLiteral("Shared words"))});
    ASSERT_TRUE(screen.activate());
    ShareWindow &window = screen.window();
    ASSERT_TRUE(screen.showSeededNote());
    EXPECT_TRUE(window.insertButton()->isVisible());
    EXPECT_FALSE(window.actionButton()->isVisible()) << "Insert first";

    clickCentre(window.insertButton());
    ASSERT_TRUE(screen.controller().hasInsertedContent());
    EXPECT_FALSE(window.insertButton()->isVisible());
    EXPECT_FALSE(window.footerLabel()->isVisible());
    ASSERT_TRUE(window.actionButton()->isVisible()) << "the action button stands in the band";
    EXPECT_TRUE(window.footerBlurView()->rect().contains(
        QRect(window.actionButton()->mapTo(window.footerBlurView(), QPoint(0, 0)), window.actionButton()->size())));

    clickCentre(window.actionButton());
    ASSERT_TRUE(QTest::qWaitFor([] { return qobject_cast<QMenu *>(QApplication::activePopupWidget()) != nullptr; }, patience))
        << "a click opens the menu";
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    EXPECT_FALSE(menu->actions().isEmpty());
    // Under the button, not somewhere else on the screen.
    EXPECT_LE(std::abs(menu->geometry().top() - window.actionButton()->mapToGlobal(QPoint(0, window.actionButton()->height())).y()), 2);
    menu->close();
}

// The paragraph panel, opened from the ruler's button with the mouse: each
// style button, clicked, gives the paragraph its style; an insertion button
// closes the panel and inserts.
TEST(ShareWindowClicks, TheParagraphPanelsButtonsDoTheirWork) {
    ShareHarness harness;
    OnScreen screen(harness, {textItem(QStringLiteral("x"))});
    ASSERT_TRUE(screen.activate());
    ShareWindow &window = screen.window();
    ASSERT_TRUE(screen.showSeededNote());
    SectionTextView *body = window.bodyView();
    const auto editor = screen.controller().textViewController()->sectionTextViewEditor();
    const qsizetype first = body->string().indexOf(QStringLiteral("First line"));
    ASSERT_GE(first, 0);
    const platform::Range paragraph(first, 1);

    using Button = SpringButton *SectionTextViewInspectorController::*;
    const struct {
        const char *name;
        Button button;
        ParagraphStyle style;
    } cases[] = {
        {"heading 1", &SectionTextViewInspectorController::textStyleButtonHeading1, ParagraphStyle::heading(HeadingLevel::heading1)},
        {"bulleted list", &SectionTextViewInspectorController::listStyleButtonBullet, ParagraphStyle::list(ListStyle::bulleted, 0)},
        {"numbered list", &SectionTextViewInspectorController::listStyleButtonNumbered, ParagraphStyle::list(ListStyle::numbered, 0)},
        {"checklist", &SectionTextViewInspectorController::listStyleButtonChecklist, ParagraphStyle::checklist(0, false)},
    };
    const auto openPanel = [&]() -> SectionTextViewInspectorController * {
        SectionRulerView *ruler = body->rulerView();
        const auto anchors = body->textRangeAnchors(paragraph);
        if (!ruler || !anchors)
            return nullptr;
        // A click into the paragraph gives the note the keyboard; then the
        // pointer over the ruler at its first line shows the button.
        clickAt(body->viewport(), QPoint(body->viewport()->width() / 2, int(anchors->firstLine)));
        if (!QTest::qWaitFor([&] { return body->hasFocus(); }, patience))
            return nullptr;
        const QPoint over = ruler->mapFromGlobal(body->viewport()->mapToGlobal(QPoint(0, int(anchors->firstLine))));
        QTest::mouseMove(window.windowHandle(), ruler->mapTo(&window, QPoint(ruler->width() / 2, over.y())));
        SpringButton *button = ruler->paragraphInfoButton();
        if (!QTest::qWaitFor([&] { return button->isVisible() && ruler->rangeOfHoveringParagraph.has_value(); }, patience))
            return nullptr;
        clickCentre(button);
        if (!QTest::qWaitFor([&] { return body->paragraphInfoPopover && body->paragraphInfoPopover->isVisible(); }, patience))
            return nullptr;
        return body->paragraphInfoPopover->findChild<SectionTextViewInspectorController *>();
    };
    for (const auto &c : cases) {
        SectionTextViewInspectorController *inspector = openPanel();
        ASSERT_NE(inspector, nullptr) << c.name;
        auto *popover = body->paragraphInfoPopover.data();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(popover));
        SpringButton *button = inspector->*c.button;
        ASSERT_TRUE(button->isVisible()) << c.name;
        clickCentre(button);
        EXPECT_TRUE(QTest::qWaitFor([&] {
            const QList<ParagraphStyle> styles = editor->paragraphStyles(paragraph);
            return !styles.isEmpty() && styles.first() == c.style;
        }, 3000)) << c.name;
        if (body->paragraphInfoPopover)
            qobject_cast<ParagraphInfoPopover *>(body->paragraphInfoPopover.data())->performClose();
        ASSERT_TRUE(QTest::qWaitFor([&] { return body->paragraphInfoPopover.isNull() || !body->paragraphInfoPopover->isVisible(); }, patience));
    }
    EXPECT_EQ(screen.controller().state(), ShareViewController::State::dirty);

    // An insertion closes the panel and puts its text at the caret.
    SectionTextViewInspectorController *inspector = openPanel();
    ASSERT_NE(inspector, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(body->paragraphInfoPopover.data()));
    const qsizetype before = body->string().size();
    clickCentre(inspector->insertButtonHorizontalRule);
    EXPECT_TRUE(QTest::qWaitFor([&] { return body->paragraphInfoPopover.isNull() || !body->paragraphInfoPopover->isVisible(); }, patience))
        << "the panel closes";
    EXPECT_TRUE(QTest::qWaitFor([&] { return body->string().size() > before; }, patience)) << "a rule went in";
}

// The new project's name is asked in a dialog that is drawn on the screen,
// not only answered: its middle shows on the screen as the dialog paints it.
TEST(ShareWindowClicks, TheNewProjectDialogIsDrawnOnTheScreen) {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "grabbing the screen needs a real X server";
    ShareHarness harness;
    OnScreen screen(harness, {textItem(QStringLiteral("x"))});
    ASSERT_TRUE(screen.activate());
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen.session->chooser()->sources().sidebarItems().has_value(); }, patience));
    PopoverMenuPopup *popup = screen.openMenu();
    ASSERT_NE(popup, nullptr);
    PopoverMenuView *view = popup->menuView();
    ASSERT_TRUE(view->backButton()->isVisible());
    bool asked = false, drawn = false;
    QString typed;
    QTimer::singleShot(100, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        asked = true;
        if (QTest::qWaitForWindowExposed(dialog)) {
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Garden"));
            drawn = QTest::qWaitFor([&] {
                const QImage alone = dialog->grab().toImage().convertToFormat(QImage::Format_RGB32);
                const QImage shown = dialog->screen()->grabWindow(0, dialog->x(), dialog->y(), dialog->width(), dialog->height())
                                         .toImage().convertToFormat(QImage::Format_RGB32);
                if (alone.isNull() || shown.isNull())
                    return false;
                const qreal ratio = alone.devicePixelRatio();
                int same = 0, probed = 0;
                for (int y = 4; y < dialog->height() - 4; y += 6)
                    for (int x = 4; x < dialog->width() - 4; x += 6) {
                        ++probed;
                        const QRgb a = alone.pixel(int(x * ratio), int(y * ratio)), b = shown.pixel(x, y);
                        same += std::abs(qRed(a) - qRed(b)) <= 8 && std::abs(qGreen(a) - qGreen(b)) <= 8 &&
                                std::abs(qBlue(a) - qBlue(b)) <= 8;
                    }
                return same > probed * 9 / 10;
            }, 3000);
            EXPECT_TRUE(dialog->screen()->grabWindow(0, dialog->x() - 20, dialog->y() - 20, dialog->width() + 40, dialog->height() + 40)
                            .save(screenshotPath(QStringLiteral("share-window-new-project.png"))));
        }
        dialog->reject();
    });
    clickCentre(view->backButton());
    EXPECT_TRUE(QTest::qWaitFor([&] { return asked; }, patience)) << "the new-project button asks for a name";
    EXPECT_TRUE(drawn) << "the screen shows the dialog as it paints itself";
}
