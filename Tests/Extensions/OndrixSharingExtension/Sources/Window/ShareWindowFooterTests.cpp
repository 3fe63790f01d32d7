/*
 * Checks how the footer of the share window tells what was shared. The first test opens a real
 * window for each sample text and compares the label's shown text and place with the text that
 * went in. The second calls the shortening function directly, without a window, so that its exact
 * results can be compared. The last shares several files and reads the status from the controller
 * and the wording from the label.
 */
#include <QFile>
#include <QFontMetrics>
#include <QTest>
#include "OndrixMacEditor/BlurView.h"
#include "OndrixMacEditor/FlatButton.h"
#include "ShareWindowTestSupport.h"
#include "Sources/Controller/ShareViewController.h"
#include "Sources/Window/ElidingLabel.h"

using namespace ondrix;
using namespace sharetests;
using namespace sharewindowtests;

// What was shared is told on one line of the footer, whatever its length:
// cut with "…" where it does not fit, never wrapping over the footer, and a
// text of megabytes is not measured whole.
TEST(ShareWindowFooter, TheSharedTextIsToldOnOneLineCutWithAnEllipsis) {
    QString huge;
    huge.reserve(5 * 1024 * 1024 + 64);
    // Each pass adds 48 characters, so the text ends at most 47 past the limit, within the 64
    // spare ones reserved above.
    while (huge.size() < 5 * 1024 * 1024)
        huge += QStringLiteral("A long line of shared words that goes on and on\n");
    const struct {
        QString shared;
        bool cut;
    } cases[] = {
        {QStringLiteral("A quote worth keeping"), false},
        {QStringLiteral("Notes from the long meeting about the garden, the budget for next spring and who waters "
                        "the plants while everybody is away in August"), true},
        {QStringLiteral("First line\nsecond line\tand a tab"), false},
        {huge, true},
    };
    for (const auto &c : cases) {
        ShareHarness harness;
        OnScreen screen(harness, {textItem(c.shared)});
        ASSERT_TRUE(screen.activate());
        ShareWindow &window = screen.window();
        ElidingLabel *label = window.footerLabel();
        // Lets pending events run, so that the label is read after the window has been laid out.
        QTest::qWait(20);
        const QString shown = label->text();
        const std::string what = c.shared.left(40).toStdString();
        EXPECT_FALSE(shown.contains(u'\n')) << what;
        EXPECT_FALSE(shown.contains(u'\t')) << what;
        EXPECT_EQ(shown.endsWith(QChar(0x2026)), c.cut) << shown.toStdString();
        EXPECT_LE(label->fontMetrics().horizontalAdvance(shown), label->contentsRect().width()) << what;
        if (!c.cut) {
            // Uncut does not mean unchanged: the sample with a newline and a tab is still expected
            // in its one-line form.
            EXPECT_EQ(shown, ElidingLabel::oneLine(c.shared));
        }
        // The label lies inside the footer, left of the Insert button.
        const QRect inFooter(label->mapTo(window.footerBlurView(), QPoint(0, 0)), label->size());
        EXPECT_TRUE(window.footerBlurView()->rect().contains(inFooter)) << what;
        EXPECT_LE(inFooter.right(), window.insertButton()->geometry().left()) << what;
        // Only the text of megabytes is this long, so one picture is saved for the whole loop.
        if (c.shared.size() > 100000) {
            EXPECT_TRUE(window.grab().save(screenshotPath(QStringLiteral("share-window-long-text.png"))));
        }
    }
}

TEST(ShareWindowFooter, OneLineKeepsWholeCharactersAndMarksACut) {
    const QString emoji = QString::fromUtf8("\xF0\x9F\x8C\xB1");  // two UTF-16 code units
    // The emoji's first code unit is the last one within the limit and its second lies just past
    // it. A cut by code units alone would leave half a character; the expected line drops both
    // halves and ends in the ellipsis.
    QString longWithEmojiAtTheCut(ElidingLabel::maximumShownLength - 1, u'a');
    longWithEmojiAtTheCut += emoji + QStringLiteral("tail");
    const struct {
        QString text;
        QString line;
    } cases[] = {
        {QStringLiteral("plain"), QStringLiteral("plain")},
        {QStringLiteral("  two\r\nlines\u2029and more  "), QStringLiteral("two lines and more")},
        {longWithEmojiAtTheCut, QString(ElidingLabel::maximumShownLength - 1, u'a') + QChar(0x2026)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ElidingLabel::oneLine(c.text), c.line) << c.text.left(20).toStdString();
}

// Several files shared at once are counted in the footer, not named after
// the first of them.
TEST(ShareWindowFooter, SeveralFilesSharedAtOnceAreCounted) {
    ShareHarness harness;
    QList<platform::ExtensionItem> items;
    for (const char *name : {"Minutes.zip", "Budget.zip", "Photos.zip"}) {
        QFile file(harness.m_folder.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // An empty archive: its end record alone.
        file.write(QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'));
        // Closing writes out the buffered 22 bytes before the file is shared by its address.
        file.close();
        items.append(itemWith({platform::ItemProvider::withContentsOf(QUrl::fromLocalFile(file.fileName()))}));
    }
    OnScreen screen(harness, items);
    ASSERT_TRUE(screen.activate());
    EXPECT_EQ(screen.controller().sharedItemsStatus().kind, SharedItemsStatus::Kind::file);
    // The full text is compared, so the result does not depend on the label's width.
    EXPECT_EQ(screen.window().footerLabel()->fullText(), QStringLiteral("3 files"));
}
