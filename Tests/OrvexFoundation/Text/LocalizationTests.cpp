#include "OrvexFoundation/Text/Localization.h"

#include <QFile>
#include <gtest/gtest.h>
#include "Platform/Resources/Bundle.h"
#include "Support/TestSupport.h"

using orvex::LocalizationTable;
using orvex::localized;
using platform::Bundle;

namespace {

void writeFile(const QString &path, const QByteArray &contents) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(contents);
}

// A bundle in a scratch folder with an identifier, a default table and a
// named one; installed as the main bundle for the test's duration.
class LocalizationTests : public ::testing::Test {
protected:
    void SetUp() override {
        writeFile(scratch.filePath(QStringLiteral("Info.plist")),
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                  "<plist version=\"1.0\"><dict><key>CFBundleIdentifier</key><string>com.tarvelo.ondrix</string></dict></plist>\n");
        writeFile(scratch.filePath(QStringLiteral("Localizable.strings.json")),
                  R"({"filters.archived": "Archived", "filters.personFilter": "%1$@ is %2$@", "count": "%d notes"})");
        writeFile(scratch.filePath(QStringLiteral("Templates.strings.json")), R"({"filters.archived": "In the archive"})");
        bundle = Bundle::withResourcePrefix(scratch.path());
        Bundle::setMain(bundle);
    }
    void TearDown() override { Bundle::setMain(Bundle()); }

    testsupport::ScratchFolder scratch;
    Bundle bundle;
};

} // namespace

TEST_F(LocalizationTests, KeysAreLookedUpInTheGivenTable) {
    const struct { const char *key; std::optional<QString> table; const char *expected; } cases[] = {
        {"filters.archived", std::nullopt, "Archived"},
        {"filters.archived", QStringLiteral("Templates"), "In the archive"},
        {"filters.unknown", std::nullopt, "filters.unknown"},              // the key shows what is missing
        {"filters.archived", QStringLiteral("Missing"), "filters.archived"},
        {"filters.archived", QStringLiteral("../Templates"), "filters.archived"},
    };
    for (const auto &c : cases) {
        const auto table = c.table ? std::optional<LocalizationTable>(LocalizationTable(*c.table)) : std::nullopt;
        EXPECT_EQ(localized(QString::fromUtf8(c.key), bundle, table), QString::fromUtf8(c.expected)) << c.key;
    }
    EXPECT_EQ(localized(QStringLiteral("filters.archived")), QStringLiteral("Archived"));  // main bundle
}

TEST_F(LocalizationTests, ArgumentsAreSubstitutedInOrder) {
    EXPECT_EQ(localized(QStringLiteral("filters.personFilter"), {QStringLiteral("Name"), QStringLiteral("Ann")}, bundle),
              QStringLiteral("Name is Ann"));
    EXPECT_EQ(localized(QStringLiteral("count"), {3}), QStringLiteral("3 notes"));
    // Arguments that look like specifiers are not read again.
    EXPECT_EQ(localized(QStringLiteral("filters.personFilter"), {QStringLiteral("%2$@"), QStringLiteral("%@")}),
              QStringLiteral("%2$@ is %@"));
}

TEST_F(LocalizationTests, MainBundleIdentifierGoesInFront) {
    EXPECT_EQ(orvex::prependedWithBundleIdentifier(QStringLiteral("storemanager.cache")),
              QStringLiteral("com.tarvelo.ondrix.storemanager.cache"));
    Bundle::setMain(Bundle());
    EXPECT_EQ(orvex::prependedWithBundleIdentifier(QStringLiteral("storemanager.cache")),
              QStringLiteral("storemanager.cache"));
}
