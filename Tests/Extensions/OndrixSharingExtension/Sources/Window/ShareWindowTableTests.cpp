// A note holding a table, saved from the window with its text untouched or
// typed into: a table is shown as one widget character with a line break of
// its own, and Done stores exactly the note's paragraphs under their own
// identifiers, with no empty paragraph for that line break.
#include <QTest>
#include "Models/InlineMetadataText.h"
#include "Models/Paragraph.h"
#include "OndrixMacEditor/DotButton.h"
#include "OndrixMacEditor/FlatButton.h"
#include "OndrixMacEditor/TextEditor/SectionTextView.h"
#include "ShareWindowTestSupport.h"
#include "Sources/Controller/ShareViewController.h"
#include "Sources/Overlay/SharingOverlayView.h"

using namespace ondrix;
using namespace sharetests;
using namespace sharewindowtests;

namespace {

/// The cell paragraphs of a two by one table as the table code stores them:
/// each ends in a line break that exists only in storage.
QList<Paragraph> shareTableCells(float firstPriority) { return tableCellParagraphs(firstPriority, 0.125f, true); }

/// Clicks into the body where the insertion point at `location` is drawn,
/// and waits until the click has put it there and the event loop has turned
/// once, as it does before a person's next key (the editor takes the typing
/// attributes of the new place then).
bool shareTableClickAt(SectionTextView &body, qsizetype location) {
    const platform::Range before = body.selectedTextRange();
    body.setSelectedTextRange(platform::Range(location, 0));
    const QPointF caret = body.caretRect().center();
    body.setSelectedTextRange(before);
    QTest::mouseClick(body.viewport(), Qt::LeftButton, {}, caret.toPoint());
    if (!QTest::qWaitFor([&] { return body.selectedTextRange() == platform::Range(location, 0); }, patience))
        return false;
    QCoreApplication::processEvents();
    return true;
}

} // namespace

TEST(ShareWindowTables, DoneStoresExactlyTheParagraphsOfANoteWithATable) {
    const QString cell0 = QStringLiteral("cell r0\n");
    const QString cell1 = QStringLiteral("cell r1\n");
    const struct {
        const char *name;
        float tablePriority;     // the seeded lines are 0 and 1
        QString typedAfter;      // the words are typed right after this text; none: the text is not touched
        QStringList expected;
    } cases[] = {
        {"a table first, no edit", -1, {}, {cell0, cell1, "First line", "Second line"}},
        {"a table first, typing at the start of the line after it", -1, QStringLiteral("\n"),
         {cell0, cell1, "abFirst line", "Second line"}},
        {"a table first, typing at the end of the line after it", -1, QStringLiteral("First line"),
         {cell0, cell1, "First lineab", "Second line"}},
        {"a table between the lines, no edit", 0.5f, {}, {"First line", cell0, cell1, "Second line"}},
        {"a table between the lines, typing at the start of the line after it", 0.5f, QString(QChar(0xFFFC)) + u'\n',
         {"First line", cell0, cell1, "abSecond line"}},
        {"a table last, typing before it", 2, QStringLiteral("First line"),
         {"First lineab", "Second line", cell0, cell1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ShareHarness harness;
        const QList<Paragraph> cells = shareTableCells(c.tablePriority);
        harness.withApplicationLibrary([&](StoreManager &stores) {
            const std::shared_ptr<Store> store = stores.store(QStringLiteral("P1"), false);
            for (Paragraph each : cells) {
                each.setStoreIdentifier(QStringLiteral("P1"));
                each.setSectionIdentifier(QStringLiteral("N1"));
                store->save(each);
            }
            store->tearDownNow();
        });
        OnScreen screen(harness, {textItem(QStringLiteral("unused"))});
        ASSERT_TRUE(screen.activate());
        ShareWindow &window = screen.window();
        ASSERT_TRUE(screen.showSeededNote());
        SectionTextView &body = *window.bodyView();
        ASSERT_EQ(body.string().count(QChar(0xFFFC)), 1) << "the table is one widget character";

        if (c.typedAfter.isEmpty()) {
            // The text untouched: only the note's dot changes, which lets Done save.
            clickCentre(window.dotButton());
            ASSERT_TRUE(window.doneButton()->isEnabled());
        } else {
            const qsizetype at = body.string().indexOf(c.typedAfter);
            ASSERT_GE(at, 0) << body.string().toStdString();
            ASSERT_TRUE(shareTableClickAt(body, at + c.typedAfter.size()));
            QTest::keyClicks(&body, QStringLiteral("ab"));
        }
        clickCentre(window.doneButton());
        ASSERT_TRUE(QTest::qWaitFor([&] { return screen.completions == 1; }, patience));

        EXPECT_EQ(storedParagraphTexts(harness, QStringLiteral("P1"), QStringLiteral("N1")), c.expected);
        const std::optional<Section> stored = storedNote(harness, QStringLiteral("P1"), QStringLiteral("N1"));
        ASSERT_TRUE(stored);
        QStringList identifiers;
        for (const Paragraph &each : stored->paragraphs())
            identifiers.append(each.identifier());
        identifiers.sort();
        EXPECT_EQ(identifiers, (QStringList{"Tr0", "Tr1", "p1", "p2"})) << "the note's own paragraphs, no new one";
    }
}
