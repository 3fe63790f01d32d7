// Shared links in the real window: a link that came with a label is a link
// whose text is the label; a link of a scheme the desktop must not open
// (javascript:) arrives as plain text, and the one function that opens links
// refuses it.
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include "Extensions/OndrixSharingExtension/Sources/Controller/ShareHarness.h"
#include "OndrixMacEditor/TextEditor/LinkOpener.h"
#include "Models/InlineMetadata.h"
#include "Models/Paragraph.h"
#include "OndrixMacEditor/TextEditor/SectionTextView.h"
#include "OrvexFoundation/Core/StringAttribute.h"
#include "Platform/TextStyles/TextAttributeName.h"
#include "OndrixMacEditor/FlatButton.h"
#include "ShareWindowTestSupport.h"
#include "Sources/Overlay/SharingOverlayView.h"
#include "Sources/Host/ShareSession.h"
#include "Sources/Window/ElidingLabel.h"
#include "Sources/Window/ShareWindow.h"

using namespace ondrix;
using namespace sharetests;

namespace {

// Both representations go into one provider, which makes the text the label of the link. Two
// providers would be two shared things.
platform::ExtensionItem labelledLink(const QString &url, const QString &label) {
    auto provider = platform::ItemProvider::create();
    provider->registerURL(QStringLiteral("public.url"), QUrl(url));
    provider->registerString(QStringLiteral("public.plain-text"), label);
    return itemWith({provider});
}

/// Shows the window on the items, chooses the seeded note and inserts them
/// with the window's key (Ctrl+Return in the body); the body's text.
QString insertThroughTheWindow(ShareSession &session) {
    // Uses expectations instead of assertions, because GoogleTest's fatal assertions need a
    // function that returns nothing. A failed step is reported and the rest still runs.
    session.show();
    ShareWindow &window = session.window();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    // Nothing can be inserted until the shared items have been loaded, so this wait comes before
    // the key is pressed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return session.controller()->canInsertSharedItems(); }));
    session.controller()->showDestination(ShareHarness::seededProject(), ShareHarness::seededNote());
    SectionTextView *body = window.bodyView();
    body->setFocus();
    EXPECT_TRUE(QTest::qWaitFor([&] { return body->hasFocus(); }));
    // The caret decides where the items go; at the end of the body they follow the seeded text,
    // and callers can look for them there.
    window.moveInsertionPointToEndOfBody();
    QTest::keyClick(body, Qt::Key_Return, Qt::ControlModifier);
    // Checked straight after the key, without waiting: the links these tests share are in the note
    // by the time the key event returns.
    EXPECT_TRUE(session.controller()->hasInsertedContent());
    return body->string();
}

// Returns an invalid variant where the character has no link. The index must be that of a
// character in the body.
QVariant linkAt(const ShareWindow &window, qsizetype index) {
    return window.bodyView()->textStorage()->attribute(platform::TextAttributeName::link, index);
}

} // namespace

// The expected ending includes the line break, so the label has to stand on a line of its own with
// nothing after it, and the address must not appear there as text.
TEST(ShareWindowLinkTests, ALabelledLinkIsALinkWhoseTextIsTheLabel) {
    ShareHarness harness;
    ShareSession session({labelledLink(QStringLiteral("https://example.org/guide"), QStringLiteral("The Guide"))}, [] {},
                         harness.extensionRoots(), std::make_shared<ScriptedAlerts>());
    const QString text = insertThroughTheWindow(session);
    EXPECT_EQ(session.controller()->sharedItemsStatus().kind, SharedItemsStatus::Kind::hidden);
    ASSERT_TRUE(text.endsWith(QStringLiteral("\nThe Guide"))) << text.toStdString();
    // Searched from the end, so that equal words earlier in the note would not be mistaken for the
    // inserted ones.
    const qsizetype label = text.lastIndexOf(QStringLiteral("The Guide"));
    EXPECT_EQ(linkAt(session.window(), label).toString(), QStringLiteral("https://example.org/guide"));
}

// Nothing is inserted here: the status describes the items still waiting, and turns to hidden once
// they are in the note, as the test above checks.
TEST(ShareWindowLinkTests, TheFooterCountsALabelledLinkAsALink) {
    ShareHarness harness;
    ShareSession session({labelledLink(QStringLiteral("https://example.org/guide"), QStringLiteral("The Guide"))}, [] {},
                         harness.extensionRoots(), std::make_shared<ScriptedAlerts>());
    session.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&session.window()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.controller()->canInsertSharedItems(); }));
    EXPECT_EQ(session.controller()->sharedItemsStatus().kind, SharedItemsStatus::Kind::link);
    // Only the start of the label is fixed, which leaves the wording after the title open. The
    // full text is read because the label on screen may be shortened.
    EXPECT_TRUE(session.window().footerLabel()->fullText().startsWith(QStringLiteral("The Guide")))
        << session.window().footerLabel()->fullText().toStdString();
}

// The address has to survive as words, so it is first found in the text, and then each character
// from there to the end is checked. A link on just part of it would fail too.
TEST(ShareWindowLinkTests, AScriptLinkArrivesAsPlainText) {
    ShareHarness harness;
    ShareSession session({itemWith({linkProvider(QStringLiteral("javascript:alert(1)"))})}, [] {},
                         harness.extensionRoots(), std::make_shared<ScriptedAlerts>());
    const QString text = insertThroughTheWindow(session);
    const qsizetype at = text.lastIndexOf(QStringLiteral("javascript:alert(1)"));
    ASSERT_GE(at, 0) << text.toStdString();
    for (qsizetype index = at; index < text.size(); ++index)
        EXPECT_FALSE(linkAt(session.window(), index).isValid()) << "no live link at " << index;
}

TEST(ShareWindowLinkTests, OnlyWebMailAndFileLinksReachTheDesktop) {
    QList<QUrl> opened;
    // A recorder takes the place of the desktop, so nothing is really opened, and the test sees
    // exactly which addresses got through.
    setDesktopLinkOpener([&](const QUrl &url) {
        opened.append(url);
        return true;
    });
    const struct {
        const char *url;
        bool opens;
    } cases[] = {
        {"https://example.org/", true},   {"http://example.org/a", true},  {"mailto:someone@example.org", true},
        {"file:///tmp/a.pdf", true},      {"javascript:alert(1)", false},  {"JAVASCRIPT:alert(1)", false},
        {"data:text/html,<b>x</b>", false}, {"vbscript:x", false},          {"ftp://example.org/", false},
        {"https://", false},              {"mailto:", false},              {"ondrix-share:run", false},
    };
    for (const auto &c : cases) {
        opened.clear();
        const QUrl url(QString::fromLatin1(c.url));
        EXPECT_EQ(openLink(url), c.opens) << c.url;
        // A refused address must never reach the opener, and a permitted one must reach it exactly
        // once; the returned flag alone would not show either.
        EXPECT_EQ(opened, c.opens ? QList<QUrl>{url} : QList<QUrl>{}) << c.url;
    }
    // The recorder refers to a local list, so it is taken out before that list goes away.
    setDesktopLinkOpener(nullptr);
}

namespace sharewindowlinktests {

/// The stored paragraph's text as "words=link" pieces, neighbouring runs of
/// the same link joined ("words=" off a link).
inline QStringList storedLinkRuns(const Paragraph &paragraph) {
    // Each piece pairs words with their target, empty when there is none. Runs "the " and "page"
    // with the same target L, then " x" without one, become "the page=L" and " x=".
    QList<std::pair<QString, QString>> pieces;
    const platform::AttributedString text = paragraph.contentText();
    const QString key = rawValue(InlineMetadata::AttributeKey::link);
    for (const platform::AttributeRun &run : text.runs()) {
        const QVariant value = run.attributes.value(key);
        // A value that is missing, cannot be read as metadata or carries no link payload ends as
        // an empty target, and so counts as plain text.
        const std::optional<InlineMetadata> link =
            value.isValid() ? InlineMetadata::withStringAttributeValue(orvex::StringAttribute(key, value)) : std::nullopt;
        const QString target = link && link->linkPayload() ? *link->linkPayload() : QString();
        const QString words = text.string().mid(run.range.location, run.range.length);
        // Runs can be split by other attributes such as styling. Joining neighbours keeps the
        // result independent of how the text was divided.
        if (!pieces.isEmpty() && pieces.last().second == target)
            pieces.last().first += words;
        else
            pieces.append({words, target});
    }
    QStringList runs;
    for (const auto &[words, target] : pieces)
        runs.append(words + u'=' + target);
    return runs;
}

/// Whether any character of `words` in the body carries a live link.
inline bool bodyLinksAnyOf(const SectionTextView &body, const QString &words) {
    // Looks at the first occurrence only. Words that are not there give false as well, since the
    // loop does not start at -1.
    const qsizetype at = body.string().indexOf(words);
    for (qsizetype index = at; at >= 0 && index < at + words.size(); ++index)
        if (body.textStorage()->attribute(platform::TextAttributeName::link, index).isValid())
            return true;
    return false;
}

} // namespace sharewindowlinktests

// One rule for every link that enters the note: a pasted page's script link
// and typed Markdown links of the script and data schemes (in any case) keep
// their words without a link, on screen and in the store, while web links
// on the same roads stay links. The caret stands after the pasted page.
TEST(ShareWindowLinkTests, ScriptLinksPastedOrTypedKeepTheirWordsWithoutALink) {
    using namespace sharewindowtests;
    using namespace sharewindowlinktests;
    ShareHarness harness;
    OnScreen screen(harness, {textItem(QStringLiteral("x"))});
    ASSERT_TRUE(screen.activate());
    screen.controller().showDestination(ShareHarness::seededProject(), ShareHarness::seededNote());
    SectionTextView &body = *screen.window().bodyView();
    body.setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return body.hasFocus(); }));
    screen.window().moveInsertionPointToEndOfBody();
    // Starts a new paragraph, so the page does not run on from the seeded text.
    QTest::keyClick(&body, Qt::Key_Return);

    // The second link has a leading space and mixed capitals, which a plain comparison with
    // "javascript:" would miss. The web link on the same page shows that pasting does keep links.
    pasteHTMLPage(body,
                  QStringLiteral("<html><body><p>Read <a href=\"javascript:alert(1)\">this trap</a> or "
                                 "<a href=\" JaVaScRiPt:alert(2)\">that trap</a> or "
                                 "<a href=\"https://example.org/page\">the page</a></p></body></html>"),
                  QStringLiteral("Read this trap or that trap or the page"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return body.string().contains(QStringLiteral("the page")); }, patience));
    // The 8 is the length of "the page". In the pasted sentence it starts at 31, so the caret
    // belongs at 39, the sentence's end.
    EXPECT_EQ(body.selectedRange().location, body.string().indexOf(QStringLiteral("the page")) + 8)
        << "the caret stands after the pasted page";
    EXPECT_FALSE(bodyLinksAnyOf(body, QStringLiteral("this trap")));
    EXPECT_FALSE(bodyLinksAnyOf(body, QStringLiteral("that trap")));
    EXPECT_TRUE(bodyLinksAnyOf(body, QStringLiteral("the page")));

    // Capitals and two further schemes are tried, so a rule that knew just one spelling would
    // fail.
    const QStringList typed{
        QStringLiteral("[one](javascript:alert(3))"), QStringLiteral("[two](JAVASCRIPT:alert(4))"),
        QStringLiteral("[three](vbscript:msgbox(5))"), QStringLiteral("[four](data:text/html,x)"),
    };
    for (const QString &markup : typed) {
        // The caret is put at the end before each round, so every markup gets its own paragraph
        // and cannot merge with the one before. The space typed after it closes the markup, as it
        // does for the web link below.
        screen.window().moveInsertionPointToEndOfBody();
        QTest::keyClick(&body, Qt::Key_Return);
        QTest::keyClicks(&body, markup + QStringLiteral(" "));
    }
    screen.window().moveInsertionPointToEndOfBody();
    QTest::keyClick(&body, Qt::Key_Return);
    QTest::keyClicks(&body, QStringLiteral("[five](https://example.org/five) "));
    QTest::keyClick(&body, Qt::Key_Return);
    // The web link is typed last, and its turning into a link proves that this way of typing does
    // make links. Without it, the checks that follow could pass because nothing was converted at
    // all.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bodyLinksAnyOf(body, QStringLiteral("five")); }, patience))
        << "a web link typed the same way is a link: " << body.string().toStdString();
    for (const QString &markup : typed) {
        EXPECT_TRUE(body.string().contains(markup)) << "stays as typed: " << markup.toStdString();
        EXPECT_FALSE(bodyLinksAnyOf(body, markup)) << markup.toStdString();
    }

    clickCentre(screen.window().doneButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen.completions == 1; }, patience));
    // The session is ended before the note is read, so what follows is judged on the stored note
    // and not on the body on screen.
    screen.session.reset();
    setSharedLibraryManager(nullptr);
    const std::optional<Section> stored = harness.storedNote();
    ASSERT_TRUE(stored);
    QStringList links;
    QString words;
    for (const Paragraph &paragraph : stored->paragraphs()) {
        words += paragraph.contentText().string() + u'\n';
        // A piece that ends in "=" has no target and is left out; the rest are the links the store
        // really holds.
        for (const QString &run : storedLinkRuns(paragraph))
            if (!run.endsWith(u'='))
                links.append(run);
    }
    // The whole list is compared in document order, pasted before typed, so one extra link
    // anywhere in the note fails as surely as a missing one.
    EXPECT_EQ(links, (QStringList{QStringLiteral("the page=https://example.org/page"),
                                  QStringLiteral("five=https://example.org/five")}))
        << words.toStdString();
    EXPECT_TRUE(words.contains(QStringLiteral("Read this trap or that trap or the page"))) << words.toStdString();
}

// A link in the body opens with a click, a Ctrl+click and the context
// menu's "Open Link", each time through the one opener.
TEST(ShareWindowLinkTests, ALinkOpensWithAClickACtrlClickAndTheContextMenu) {
    using namespace sharewindowtests;
    QList<QUrl> opened;
    // The recorder keeps adding to one list, so the checks below count openings across the three
    // ways.
    setDesktopLinkOpener([&](const QUrl &url) {
        opened.append(url);
        return true;
    });
    ShareHarness harness;
    OnScreen screen(harness, {labelledLink(QStringLiteral("https://example.org/guide"), QStringLiteral("The Guide"))});
    ASSERT_TRUE(screen.activate());
    screen.controller().showDestination(ShareHarness::seededProject(), ShareHarness::seededNote());
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen.window().findChildren<SharingOverlayView *>().isEmpty(); }, patience));
    SectionTextView &body = *screen.window().bodyView();
    screen.window().moveInsertionPointToEndOfBody();
    clickCentre(screen.window().insertButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return body.string().endsWith(QStringLiteral("The Guide")); }, patience));
    // Aims at the middle of the "G" in "Guide", a character well inside the link, so the clicks do
    // not depend on how its edges are treated.
    const QPoint onLink = characterBox(body, body.string().lastIndexOf(QStringLiteral("Guide"))).center();
    const QUrl guide(QStringLiteral("https://example.org/guide"));

    clickAt(body.viewport(), onLink);
    EXPECT_EQ(opened, QList<QUrl>{guide}) << "a click";
    clickAt(body.viewport(), onLink, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(opened, (QList<QUrl>{guide, guide})) << "a Ctrl+click";

    clickAt(body.viewport(), onLink, Qt::RightButton);
    QMenu *menu = nullptr;
    // A context menu is a window of its own and not a child of the body, so it is looked for among
    // the visible top-level widgets.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *shown = qobject_cast<QMenu *>(widget); shown && shown->isVisible())
                menu = shown;
        return menu != nullptr;
    }, patience));
    // Found by its object name, and its visible text is checked separately.
    QAction *open = menu->findChild<QAction *>(QStringLiteral("openLinkMenuItem"));
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->text(), QStringLiteral("Open Link"));
    // The action's rectangle is in the menu's coordinates, so the click goes to the menu itself,
    // as a user's would.
    clickAt(menu, menu->actionGeometry(open).center());
    EXPECT_TRUE(QTest::qWaitFor([&] { return opened.size() == 3; }, patience));
    // Reading with value() yields an empty URL if the third opening never came, so the check fails
    // cleanly instead of reading past the end.
    EXPECT_EQ(opened.value(2), guide) << "the context menu";
    setDesktopLinkOpener(nullptr);
}
