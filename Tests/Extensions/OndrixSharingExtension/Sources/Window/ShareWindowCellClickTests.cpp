// Clicks on what the body shows as cells, as a person makes them: a click
// on a checklist circle ticks it, a click on a file card shows the card's
// information, a double click opens a private copy of the file through the
// one opener, and a right click on a card shows its information, no menu.
#include <QFileInfo>
#include <QMenu>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTest>
#include "Models/ParagraphStyle.h"
#include "OndrixMacEditor/FlatButton.h"
#include "OndrixMacEditor/TextEditor/FileAttachmentInfoPanel.h"
#include "OndrixMacEditor/TextEditor/LinkOpener.h"
#include "OndrixMacEditor/TextEditor/SectionTextView.h"
#include "OndrixMacEditor/TextEditor/SectionTextViewController.h"
#include "OndrixMacEditor/TextEditor/TitleTextView.h"
#include "ShareWindowTestSupport.h"
#include "Sources/Controller/ShareViewController.h"
#include "Sources/Overlay/SharingOverlayView.h"
#include "Editing/SectionTextViewEditor.h"

using namespace ondrix;
using namespace sharetests;
using namespace sharewindowtests;

namespace sharewindowcelltests {

/// The information panel of a file card while it is shown.
inline FileAttachmentInfoPanel *shownInfoPanel() {
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *panel = qobject_cast<FileAttachmentInfoPanel *>(widget); panel && panel->isVisible())
            return panel;
    return nullptr;
}

inline QMenu *shownMenu() {
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *menu = qobject_cast<QMenu *>(widget); menu && menu->isVisible())
            return menu;
    return nullptr;
}

/// Records what the desktop would be asked to open, for the test's life.
struct RecordedOpener {
    QList<QUrl> opened;
    RecordedOpener() {
        setDesktopLinkOpener([this](const QUrl &url) {
            opened.append(url);
            return true;
        });
    }
    ~RecordedOpener() { setDesktopLinkOpener(nullptr); }
    RecordedOpener(const RecordedOpener &) = delete;
    RecordedOpener &operator=(const RecordedOpener &) = delete;
};

inline QString writeOnePagePDF(const QString &path) {
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QSizeF(200, 200), QPageSize::Point));
    QPainter painter(&writer);
    painter.drawText(QPointF(20, 40), QStringLiteral("Plan"));
    painter.end();
    return path;
}

} // namespace sharewindowcelltests

using namespace sharewindowcelltests;

TEST(ShareWindowCellClicks, AClickOnAChecklistCircleTicksItAndAnotherUnticksIt) {
    ShareHarness harness;
    OnScreen screen(harness, {textItem(QStringLiteral("x"))});
    ASSERT_TRUE(screen.activate());
    screen.controller().showDestination(ShareHarness::seededProject(), ShareHarness::seededNote());
    // The welcome overlay fades away once a note is shown.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen.window().findChildren<SharingOverlayView *>().isEmpty(); }, patience));
    SectionTextView &body = *screen.window().bodyView();
    body.setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return body.hasFocus(); }));
    body.setSelectedRange(platform::Range(2, 0));
    QTest::keyClick(&body, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    SectionTextViewEditor &editor = *screen.controller().textViewController()->sectionTextViewEditor();
    const auto firstStyle = [&] { return editor.paragraphStyles(platform::Range(checkboxCharacter(body) + 2, 0)).value(0); };
    ASSERT_EQ(firstStyle(), ParagraphStyle::checklist(0, false));

    ASSERT_TRUE(clickCheckbox(body));
    EXPECT_EQ(firstStyle(), ParagraphStyle::checklist(0, true)) << "the circle is ticked";
    EXPECT_EQ(screen.controller().state(), ShareViewController::State::dirty);
    ASSERT_TRUE(clickCheckbox(body));
    EXPECT_EQ(firstStyle(), ParagraphStyle::checklist(0, false)) << "and unticked again";
    ASSERT_TRUE(clickCheckbox(body));
    EXPECT_EQ(firstStyle(), ParagraphStyle::checklist(0, true));

    clickCentre(screen.window().doneButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen.completions == 1; }, patience));
    screen.session.reset();
    setSharedLibraryManager(nullptr);
    const std::optional<Section> stored = harness.storedNote();
    ASSERT_TRUE(stored && !stored->paragraphs().isEmpty());
    EXPECT_EQ(stored->paragraphs().constFirst().paragraphStyle(), ParagraphStyle::checklist(0, true)) << "stored as shown";
}

TEST(ShareWindowCellClicks, AFileCardShowsItsInfoOnAClickAndOpensAPrivateCopyOnADoubleClick) {
    ShareHarness harness;
    RecordedOpener opener;
    const QString pdf = writeOnePagePDF(harness.m_folder.filePath(QStringLiteral("Garden plan.pdf")));
    OnScreen screen(harness, {itemWith({platform::ItemProvider::withContentsOf(QUrl::fromLocalFile(pdf))})});
    ASSERT_TRUE(screen.activate());
    ShareWindow &window = screen.window();
    ASSERT_TRUE(screen.insertAtEndOfSeededNote());
    SectionTextView &body = *window.bodyView();
    const qsizetype card = body.string().indexOf(QChar(0xFFFC));
    ASSERT_GE(card, 0) << "the card is in the note";
    body.scrollCaretToVisible();
    QApplication::processEvents();
    const QPoint onCard = characterBox(body, card).center();
    body.setSelectedRange(platform::Range(0, 0));

    // A single click: after the wait for a second one, the card's information.
    clickAt(body.viewport(), onCard);
    ASSERT_TRUE(QTest::qWaitFor([] { return shownInfoPanel() != nullptr; }, patience));
    EXPECT_TRUE(shownInfoPanel()->lines().value(0).startsWith(QStringLiteral("Garden plan")))
        << shownInfoPanel()->lines().join(u'|').toStdString();
    EXPECT_EQ(body.selectedRange(), platform::Range(card, 1)) << "the card is selected";
    shownInfoPanel()->close();
    ASSERT_TRUE(QTest::qWaitFor([] { return shownInfoPanel() == nullptr; }, patience));
    EXPECT_TRUE(opener.opened.isEmpty()) << "a single click opens nothing";

    // A double click: a private, never executable copy opens; no information.
    doubleClickAt(body.viewport(), onCard);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !opener.opened.isEmpty(); }, patience));
    QTest::qWait(2 * int(SectionTextViewController::doubleClickDetectionDelay.count()));
    EXPECT_EQ(shownInfoPanel(), nullptr) << "the double click cancels the pending single click";
    ASSERT_EQ(opener.opened.size(), 1);
    const QUrl opened = opener.opened.constFirst();
    ASSERT_TRUE(opened.isLocalFile()) << opened.toString().toStdString();
    const QFileInfo copy(opened.toLocalFile());
    EXPECT_TRUE(copy.exists());
    EXPECT_EQ(copy.fileName(), QStringLiteral("Garden plan.pdf"));
    EXPECT_FALSE(copy.permissions() & (QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther | QFile::ReadOther));
    EXPECT_FALSE(copy.absoluteFilePath().startsWith(harness.applicationPath())) << "never the stored file";

    // A right click on the card: its information and no context menu.
    clickAt(body.viewport(), onCard, Qt::RightButton);
    ASSERT_TRUE(QTest::qWaitFor([] { return shownInfoPanel() != nullptr; }, patience));
    EXPECT_EQ(shownMenu(), nullptr);
    shownInfoPanel()->close();
}

// A picture inserted at the end of a long note read from its top: the view
// follows the caret down to it.
TEST(ShareWindowCellClicks, TheViewFollowsTheCaretToACardInsertedAtTheEndOfALongNote) {
    ShareHarness harness;
    // The note holds many paragraphs already.
    harness.withApplicationLibrary([](StoreManager &stores) {
        const auto store = stores.store(QStringLiteral("P1"), false);
        ASSERT_TRUE(store);
        for (int line = 0; line < 80; ++line) {
            Paragraph stored = paragraph(QStringLiteral("long-%1").arg(line), QStringLiteral("Line %1").arg(line), float(2 + line));
            stored.setStoreIdentifier(QStringLiteral("P1"));
            stored.setSectionIdentifier(QStringLiteral("N1"));
            store->save(stored);
        }
        store->tearDownNow();
    });
    QImage picture(800, 600, QImage::Format_RGB32);
    picture.fill(QColor(30, 120, 200));
    const QString png = harness.m_folder.filePath(QStringLiteral("Long note picture.png"));
    ASSERT_TRUE(picture.save(png));
    OnScreen screen(harness, {itemWith({platform::ItemProvider::withContentsOf(QUrl::fromLocalFile(png))})});
    ASSERT_TRUE(screen.activate());
    ShareWindow &window = screen.window();
    ASSERT_TRUE(screen.showSeededNote());
    SectionTextView &body = *window.bodyView();
    ASSERT_TRUE(body.string().contains(QStringLiteral("Line 79"))) << "the note is long";
    // Read from its top with the title in focus: Insert puts the card at the
    // end of the note.
    body.setSelectedRange(platform::Range(0, 0));
    body.scrollCaretToVisible();
    window.titleView()->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.titleView()->hasFocus(); }));
    clickCentre(window.insertButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen.controller().hasInsertedContent(); }, patience));
    const qsizetype card = body.string().lastIndexOf(QChar(0xFFFC));
    ASSERT_GE(card, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return body.viewport()->rect().contains(body.caretRect().toRect().center());
    }, patience)) << "the caret is in view";
    EXPECT_TRUE(body.viewport()->rect().intersects(characterBox(body, card))) << "and so is the card";
}
