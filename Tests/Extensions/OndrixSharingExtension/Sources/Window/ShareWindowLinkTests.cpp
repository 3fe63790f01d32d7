// Shared links in the real window: a link that came with a label is a link
// whose text is the label; a link of a scheme the desktop must not open
// (javascript:) arrives as plain text, and the one function that opens links
// refuses it.
#include <QApplication>
#include <QLabel>
#include <QTest>
#include "Extensions/OndrixSharingExtension/Sources/Controller/ShareHarness.h"
#include "OndrixMacEditor/TextEditor/LinkOpener.h"
#include "OndrixMacEditor/TextEditor/SectionTextView.h"
#include "Platform/TextStyles/TextAttributeName.h"
#include "Sources/Host/ShareSession.h"
#include "Sources/Window/ElidingLabel.h"
#include "Sources/Window/ShareWindow.h"

using namespace ondrix;
using namespace sharetests;

namespace {

platform::ExtensionItem labelledLink(const QString &url, const QString &label) {
    auto provider = platform::ItemProvider::create();
    provider->registerURL(QStringLiteral("public.url"), QUrl(url));
    provider->registerString(QStringLiteral("public.plain-text"), label);
    return itemWith({provider});
}

/// Shows the window on the items, chooses the seeded note and inserts them
/// with the window's key (Ctrl+Return in the body); the body's text.
QString insertThroughTheWindow(ShareSession &session) {
    session.show();
    ShareWindow &window = session.window();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    EXPECT_TRUE(QTest::qWaitFor([&] { return session.controller()->canInsertSharedItems(); }));
    session.controller()->showDestination(ShareHarness::seededProject(), ShareHarness::seededNote());
    SectionTextView *body = window.bodyView();
    body->setFocus();
    EXPECT_TRUE(QTest::qWaitFor([&] { return body->hasFocus(); }));
    window.moveInsertionPointToEndOfBody();
    QTest::keyClick(body, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(session.controller()->hasInsertedContent());
    return body->string();
}

QVariant linkAt(const ShareWindow &window, qsizetype index) {
    return window.bodyView()->textStorage()->attribute(platform::TextAttributeName::link, index);
}

} // namespace

TEST(ShareWindowLinkTests, ALabelledLinkIsALinkWhoseTextIsTheLabel) {
    ShareHarness harness;
    ShareSession session({labelledLink(QStringLiteral("https://example.org/guide"), QStringLiteral("The Guide"))}, [] {},
                         harness.extensionRoots(), std::make_shared<ScriptedAlerts>());
    const QString text = insertThroughTheWindow(session);
    EXPECT_EQ(session.controller()->sharedItemsStatus().kind, SharedItemsStatus::Kind::hidden);
    ASSERT_TRUE(text.endsWith(QStringLiteral("\nThe Guide"))) << text.toStdString();
    const qsizetype label = text.lastIndexOf(QStringLiteral("The Guide"));
    EXPECT_EQ(linkAt(session.window(), label).toString(), QStringLiteral("https://example.org/guide"));
}

TEST(ShareWindowLinkTests, TheFooterCountsALabelledLinkAsALink) {
    ShareHarness harness;
    ShareSession session({labelledLink(QStringLiteral("https://example.org/guide"), QStringLiteral("The Guide"))}, [] {},
                         harness.extensionRoots(), std::make_shared<ScriptedAlerts>());
    session.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&session.window()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.controller()->canInsertSharedItems(); }));
    EXPECT_EQ(session.controller()->sharedItemsStatus().kind, SharedItemsStatus::Kind::link);
    EXPECT_TRUE(session.window().footerLabel()->fullText().startsWith(QStringLiteral("The Guide")))
        << session.window().footerLabel()->fullText().toStdString();
}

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
        EXPECT_EQ(opened, c.opens ? QList<QUrl>{url} : QList<QUrl>{}) << c.url;
    }
    setDesktopLinkOpener(nullptr);
}
