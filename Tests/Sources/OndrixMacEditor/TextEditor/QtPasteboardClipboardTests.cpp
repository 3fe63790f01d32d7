// The desktop clipboard through the pasteboard board over Qt; it needs the
// GUI application that this test executable runs (offscreen: in process).
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <gtest/gtest.h>
#include "Platform/Pasteboard/Qt/QtPasteboard.h"

namespace Standard = platform::StandardPasteboardType;

TEST(QtPasteboardClipboardTests, TheClipboardTakesEveryTypeInOrderAndOtherProgramsSeeThem) {
    const auto general = platform::QtPasteboard::general();
    EXPECT_EQ(general->name(), platform::Pasteboard::generalName);
    general->clearContents();
    general->setString(QStringLiteral("payload"), QStringLiteral("com.tarvelo.ondrix.sectiontext"));
    general->setData("{\\rtf1 x}", Standard::rtf);
    general->setString(QStringLiteral("x"), Standard::string);
    EXPECT_EQ(general->types(),
              (QStringList{QStringLiteral("com.tarvelo.ondrix.sectiontext"), Standard::rtf, Standard::string}));
    // What any other reader of the clipboard finds: the literal format names.
    const QMimeData *seen = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->data(QStringLiteral("com.tarvelo.ondrix.sectiontext")), QByteArray("payload"));
    EXPECT_EQ(seen->data(Standard::string), QByteArray("x"));

    general->clearContents();
    EXPECT_EQ(general->data(Standard::rtf), std::nullopt);
}
