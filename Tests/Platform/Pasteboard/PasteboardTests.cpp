#include "Platform/Pasteboard/Pasteboard.h"

#include <gtest/gtest.h>
#include <QMimeData>
#include <functional>
#include "Support/Platform/MemoryPasteboard.h"
#include "Platform/Pasteboard/Qt/QtPasteboard.h"
#include "Support/TestSupport.h"

using platform::Pasteboard;
namespace Standard = platform::StandardPasteboardType;

namespace {

// Every board behaves alike; each test runs over the in-memory board and
// over Qt's MIME data (the drag form, which needs no display).
std::vector<std::function<std::unique_ptr<Pasteboard>()>> pasteboardTestBoards() {
    return {[] { return std::make_unique<platform::MemoryPasteboard>(); },
            [] { return std::make_unique<platform::QtPasteboard>(Pasteboard::dragName); }};
}

} // namespace

TEST(PasteboardTests, TypesKeepTheirOrderAndARewriteKeepsItsPlace) {
    for (const auto &make : pasteboardTestBoards()) {
        const auto board = make();
        board->setString(QStringLiteral("a"), QStringLiteral("com.tarvelo.ondrix.sectiontext"));
        board->setString(QStringLiteral("b"), Standard::rtf);
        board->setString(QStringLiteral("c"), Standard::string);
        board->setString(QStringLiteral("d"), Standard::rtf);
        EXPECT_EQ(board->types(), (QStringList{QStringLiteral("com.tarvelo.ondrix.sectiontext"), Standard::rtf,
                                               Standard::string}));
        EXPECT_EQ(board->string(Standard::rtf), QStringLiteral("d"));
        EXPECT_EQ(board->availableType({Standard::html, Standard::string, Standard::rtf}), Standard::string);
        EXPECT_EQ(board->availableType({Standard::html}), std::nullopt);
        board->clearContents();
        EXPECT_TRUE(board->types().isEmpty());
        EXPECT_EQ(board->data(Standard::rtf), std::nullopt);
    }
}

TEST(PasteboardTests, PropertyListsRoundTripAndGarbageReadsAsNone) {
    for (const auto &make : pasteboardTestBoards()) {
        const auto board = make();
        const QVariantMap value{{QStringLiteral("title"), QString()},
                                {QStringLiteral("paragraphs"), QVariantList{QVariantMap{{"text", "x\u0001"}}}}};
        ASSERT_TRUE(board->setPropertyList(value, QStringLiteral("t")));
        EXPECT_EQ(board->propertyList(QStringLiteral("t")), QVariant(value));
        board->setData("<plist><dict><key>a", QStringLiteral("u"));
        EXPECT_EQ(board->propertyList(QStringLiteral("u")), std::nullopt);
        EXPECT_EQ(board->propertyList(QStringLiteral("missing")), std::nullopt);
    }
}

TEST(PasteboardTests, URLListsAndTitledURLsAreReadAsOtherProgramsWriteThem) {
    platform::MemoryPasteboard board;
    board.setData("# a comment\r\nfile:///tmp/a%20b.txt\r\n\r\nrelative/path\nhttps://example.com/x\n",
                  Standard::uriList);
    EXPECT_EQ(board.urls(), (QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/tmp/a b.txt")),
                                         QUrl(QStringLiteral("https://example.com/x"))}));
    EXPECT_EQ(board.url(), QUrl::fromLocalFile(QStringLiteral("/tmp/a b.txt")));

    platform::MemoryPasteboard browser;
    browser.setString(QStringLiteral("https://example.com/page\nThe Page"), Standard::mozillaURL);
    EXPECT_EQ(browser.url(), QUrl(QStringLiteral("https://example.com/page")));
    EXPECT_EQ(browser.urlTitle(), QStringLiteral("The Page"));
    browser.setString(QStringLiteral("not a url\n"), Standard::mozillaURL);
    EXPECT_EQ(browser.url(), std::nullopt);
    EXPECT_EQ(browser.urlTitle(), std::nullopt);

    platform::MemoryPasteboard written;
    written.setURLs({QUrl::fromLocalFile(QStringLiteral("/tmp/ü x"))});
    EXPECT_EQ(written.urls(), (QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/tmp/ü x"))}));
}

TEST(PasteboardTests, ADroppedBoardIsReadOnlyAndADragBoardHandsItsContentOver) {
    QMimeData dropped;
    dropped.setData(Standard::string, "dropped");
    platform::QtPasteboard drop(Pasteboard::dragName, &dropped);
    drop.setData("changed", Standard::string);
    drop.clearContents();
    EXPECT_EQ(drop.string(Standard::string), QStringLiteral("dropped"));

    platform::QtPasteboard drag(Pasteboard::dragName);
    drag.setString(QStringLiteral("x"), QStringLiteral("com.tarvelo.ondrix.sectiontext"));
    const std::unique_ptr<QMimeData> handed = drag.takeMimeData();
    ASSERT_TRUE(handed);
    EXPECT_EQ(handed->data(QStringLiteral("com.tarvelo.ondrix.sectiontext")), QByteArray("x"));
    EXPECT_TRUE(drag.types().isEmpty());
}
