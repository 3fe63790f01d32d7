#include <QLabel>
#include <QTest>
#include <variant>
#include "OndrixMacEditor/EmptySectionList/EmptySectionListOverlayView.h"
#include "ShareWindowTestSupport.h"
#include "Sources/Host/ShareCommandLine.h"
#include "Sources/Overlay/SharingOverlayView.h"
#include "Sources/Window/ElidingLabel.h"

using namespace ondrix;
using namespace sharetests;
using namespace sharewindowtests;

// The welcome overlay's title and the footer tell of the same share: what a
// person shared from the command line is counted alike in both.
TEST(ShareWindowOverlayTitle, TheTitleCountsWhatTheFooterCounts) {
    const struct {
        QStringList arguments;
        QString title;
        QString footer;
    } cases[] = {
        // One item holding a text and a labelled link: two things, not one file.
        {{QStringLiteral("--text"), QStringLiteral("Hello"), QStringLiteral("--url"), QStringLiteral("https://www.debian.org/"),
          QStringLiteral("--url-label"), QStringLiteral("Debian")},
         QStringLiteral("Where should these 2 items go?"), QStringLiteral("2 shared items")},
        // The same as two items.
        {{QStringLiteral("--text"), QStringLiteral("Hello"), QStringLiteral("--item"), QStringLiteral("--url"),
          QStringLiteral("https://www.debian.org/"), QStringLiteral("--url-label"), QStringLiteral("Debian")},
         QStringLiteral("Where should these 2 items go?"), QStringLiteral("2 shared items")},
        // Three links in one item are three links.
        {{QStringLiteral("--url"), QStringLiteral("https://a.example/"), QStringLiteral("--url"), QStringLiteral("https://b.example/"),
          QStringLiteral("--url"), QStringLiteral("https://c.example/")},
         QStringLiteral("Where should these 3 links go?"), QStringLiteral("3 links")},
        {{QStringLiteral("--text"), QStringLiteral("Only words")}, QStringLiteral("Where should this text go?"),
         QStringLiteral("Only words")},
    };
    for (const auto &c : cases) {
        const ShareCommandLine::Result parsed = ShareCommandLine::parse(c.arguments);
        const auto *items = std::get_if<QList<platform::ExtensionItem>>(&parsed);
        ASSERT_NE(items, nullptr) << c.arguments.join(u' ').toStdString();
        ShareHarness harness;
        OnScreen screen(harness, *items);
        ASSERT_TRUE(screen.activate());
        auto *overlay = qobject_cast<SharingOverlayView *>(screen.window().overlay());
        ASSERT_NE(overlay, nullptr);
        EXPECT_TRUE(QTest::qWaitFor([&] { return overlay->titleLabel()->text() == c.title; }, patience))
            << c.arguments.join(u' ').toStdString() << ": " << overlay->titleLabel()->text().toStdString();
        EXPECT_TRUE(screen.window().footerLabel()->fullText().startsWith(c.footer))
            << screen.window().footerLabel()->fullText().toStdString();
    }
}
