#include "Platform/Resources/Bundle.h"

#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QProcess>
#include <QResource>
#include "Platform/Values/PropertyList.h"
#include "Platform/Values/Value.h"
#include "Support/TestSupport.h"

using namespace platform;

namespace {

void writeBundleFile(const QString &path, const QByteArray &content) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(content);
}

/// A bundle folder "Ondrix.app" inside a scratch folder, with a file beside it
/// that no resource name may reach.
class BundleTests : public ::testing::Test {
protected:
    void SetUp() override {
        root = folder.filePath(QStringLiteral("Ondrix.app"));
        QDir().mkpath(root);
        writePropertyListFile(QDir(root).filePath(QStringLiteral("Info.plist")),
                              QVariantMap{{"CFBundleIdentifier", QStringLiteral("com.example.ondrix")},
                                          {"CFBundleName", QStringLiteral("Ondrix")},
                                          {"OndrixIdentifierSuffix", QStringLiteral(".beta")},
                                          {"OndrixAuxiliaryApplication", true}},
                              PropertyListFormat::binary);
        writeBundleFile(root + QStringLiteral("/Data/config.json"), "{\"a\": 1}");
        writeBundleFile(root + QStringLiteral("/AttachmentTypes.json"), "[]");
        writeBundleFile(root + QStringLiteral("/Localizable.strings.json"),
                  R"({"filters.personFilter": "%1$@ is %2$@", "menu.title": "Title", "notText": 3, "empty": ""})");
        writeBundleFile(root + QStringLiteral("/WelcomeSamples.strings.json"), R"({"menu.title": "Welcome"})");
        writeBundleFile(root + QStringLiteral("/Broken.strings.json"), R"({"menu.title": )");
        writeBundleFile(root + QStringLiteral("/Marked.strings.json"), "\xEF\xBB\xBF{\"menu.title\": \"Marked\"}");
        writeBundleFile(folder.filePath(QStringLiteral("outside.txt")), "secret");
        bundle = Bundle::withResourcePrefix(root);
    }

    testsupport::ScratchFolder folder;
    QString root;
    Bundle bundle;
};

} // namespace

TEST_F(BundleTests, InfoDictionaryGivesIdentifierNameAndKeys) {
    EXPECT_EQ(bundle.bundleIdentifier(), std::optional<QString>(QStringLiteral("com.example.ondrix")));
    EXPECT_EQ(bundle.bundleName(), QStringLiteral("Ondrix"));
    EXPECT_TRUE(valuesEqual(bundle.object(QStringLiteral("OndrixIdentifierSuffix")), QStringLiteral(".beta")));
    EXPECT_TRUE(valuesEqual(bundle.object(QStringLiteral("OndrixAuxiliaryApplication")), true));
    EXPECT_FALSE(bundle.object(QStringLiteral("OndrixContainerSuffix")).isValid());
    EXPECT_EQ(bundle.infoDictionary().size(), 4);
    EXPECT_EQ(bundle.bundlePath(), QDir::cleanPath(root));
    EXPECT_EQ(bundle.bundleUrl(), QUrl::fromLocalFile(QDir::cleanPath(root)));
}

TEST_F(BundleTests, BundlesOfOneRootShareTheirInfoDictionaryReadOnce) {
    EXPECT_EQ(Bundle::withResourcePrefix(root + QStringLiteral("/")), bundle);
    (void)bundle.infoDictionary();
    // Read once: a later change of the file is not seen, as on the platform.
    writePropertyListFile(QDir(root).filePath(QStringLiteral("Info.plist")), QVariantMap{}, PropertyListFormat::xml);
    EXPECT_EQ(Bundle::withResourcePrefix(root).bundleIdentifier(), std::optional<QString>(QStringLiteral("com.example.ondrix")));
}

TEST_F(BundleTests, NameFallsBackToTheLastComponentOfTheRoot) {
    const struct { const char *folderName; QByteArray infoPlist; } cases[] = {
        {"Sharing.appex", QByteArray()},                                                // no Info.plist
        {"Widget.appex", "<plist><dict><key>CFBundleName</key><integer>3</integer></dict></plist>"},  // not a text
        {"Broken.appex", "<plist><dict><key>CFBundleName</key>"},                        // malformed
        {"List.appex", "<plist><array/></plist>"},                                       // not a dictionary
    };
    for (const auto &c : cases) {
        const QString path = folder.filePath(QString::fromLatin1(c.folderName));
        QDir().mkpath(path);
        if (!c.infoPlist.isEmpty())
            writeBundleFile(path + QStringLiteral("/Info.plist"), c.infoPlist);
        const Bundle other = Bundle::withResourcePrefix(path);
        EXPECT_EQ(other.bundleName(), QString::fromLatin1(c.folderName));
        EXPECT_EQ(other.bundleIdentifier(), std::nullopt) << c.folderName;
    }
}

TEST_F(BundleTests, ResourcesAreFoundInsideTheRootOnly) {
    const struct { const char *name; const char *extension; const char *subdirectory; const char *expected; } cases[] = {
        {"config", "json", "Data", "Data/config.json"},
        {"config", ".json", "Data", "Data/config.json"},
        {"config.json", "", "Data", "Data/config.json"},
        {"Data/config", "json", "", "Data/config.json"},
        {"AttachmentTypes", "json", "", "AttachmentTypes.json"},
        {"Data", "", "", "Data"},
        {"config", "json", "", nullptr},       // not at the top
        {"missing", "json", "", nullptr},
        {"", "json", "", nullptr},
        {"../outside", "txt", "", nullptr},    // beside the bundle
        {"outside", "txt", "..", nullptr},
        {"x/../../outside", "txt", "", nullptr},
        {"/etc/hostname", "", "", nullptr},
    };
    for (const auto &c : cases) {
        const QString name = QString::fromLatin1(c.name), extension = QString::fromLatin1(c.extension),
                      subdirectory = QString::fromLatin1(c.subdirectory);
        const std::optional<QString> path = bundle.path(name, extension, subdirectory);
        const std::optional<QUrl> url = bundle.url(name, extension, subdirectory);
        if (!c.expected) {
            EXPECT_EQ(path, std::nullopt) << c.name << " " << c.subdirectory;
            EXPECT_EQ(url, std::nullopt) << c.name;
            EXPECT_EQ(bundle.data(name, extension, subdirectory), std::nullopt) << c.name;
            continue;
        }
        const QString expected = QDir::cleanPath(root) + QLatin1Char('/') + QString::fromLatin1(c.expected);
        EXPECT_EQ(path, std::optional<QString>(expected)) << c.name;
        EXPECT_EQ(url, std::optional<QUrl>(QUrl::fromLocalFile(expected))) << c.name;
    }
    EXPECT_EQ(bundle.data(QStringLiteral("config"), QStringLiteral("json"), QStringLiteral("Data")),
              std::optional<QByteArray>("{\"a\": 1}"));
}

TEST_F(BundleTests, LocalizedStringsFallBackToValueThenKey) {
    const struct { const char *key; const char *value; const char *table; const char *expected; } cases[] = {
        {"menu.title", "", "", "Title"},
        {"menu.title", "Fallback", "", "Title"},
        {"menu.title", "", "Localizable", "Title"},
        {"menu.title", "", "WelcomeSamples", "Welcome"},
        {"filters.personFilter", "", "", "%1$@ is %2$@"},
        {"empty", "Fallback", "", ""},                 // an empty text is still an entry
        {"missing.key", "", "", "missing.key"},
        {"missing.key", "Fallback", "", "Fallback"},
        {"notText", "", "", "notText"},                // entries that are not texts are ignored
        {"menu.title", "", "NoSuchTable", "menu.title"},
        {"menu.title", "", "Broken", "menu.title"},    // a malformed table reads as empty
        {"menu.title", "", "Marked", "Marked"},        // a byte-order mark before the table
        {"menu.title", "", "../Ondrix.app/Localizable", "menu.title"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(bundle.localizedString(QString::fromLatin1(c.key), QString::fromLatin1(c.value), QString::fromLatin1(c.table)),
                  QString::fromLatin1(c.expected))
            << c.key << " in " << c.table;
}

TEST(BundleMainTests, MainBundleIsWhatTheProgramSets) {
    const Bundle previous = Bundle::main();
    const Bundle empty;
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_TRUE(empty.infoDictionary().isEmpty());
    EXPECT_EQ(empty.localizedString(QStringLiteral("key")), QStringLiteral("key"));
    EXPECT_EQ(empty.path(QStringLiteral("Info"), QStringLiteral("plist")), std::nullopt);

    Bundle::setMain(Bundle::named(QStringLiteral("Sharing.appex")));
    EXPECT_EQ(Bundle::main().bundlePath(), QStringLiteral(":/bundles/Sharing.appex"));
    EXPECT_EQ(Bundle::main().bundleUrl(), QUrl(QStringLiteral("qrc:/bundles/Sharing.appex")));
    EXPECT_EQ(Bundle::main().bundleName(), QStringLiteral("Sharing.appex"));
    Bundle::setMain(previous);
}

TEST(BundleResourceTests, CompiledInBundlesAreReadFromQtResources) {
    // Compile a small bundle into a resource file with Qt's resource compiler
    // and register it, as an executable's built-in resources would be.
    const QString rcc = QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath) + QStringLiteral("/rcc");
    if (!QFileInfo::exists(rcc))
        GTEST_SKIP() << "no resource compiler at " << rcc.toStdString();
    testsupport::ScratchFolder folder;
    writePropertyListFile(folder.filePath(QStringLiteral("Info.plist")),
                          QVariantMap{{"CFBundleIdentifier", QStringLiteral("com.example.widget")}}, PropertyListFormat::xml);
    writeBundleFile(folder.filePath(QStringLiteral("Localizable.strings.json")), R"({"widget.title": "Upcoming"})");
    writeBundleFile(folder.filePath(QStringLiteral("TimeZoneLocations.json")), "{}");
    writeBundleFile(folder.filePath(QStringLiteral("bundle.qrc")),
              "<RCC><qresource prefix=\"/bundles/BundleTestsWidget.appex\">"
              "<file>Info.plist</file><file>Localizable.strings.json</file><file>TimeZoneLocations.json</file>"
              "</qresource></RCC>");
    const QString compiled = folder.filePath(QStringLiteral("bundle.rcc"));
    QProcess process;
    process.start(rcc, {QStringLiteral("--binary"), folder.filePath(QStringLiteral("bundle.qrc")), QStringLiteral("-o"), compiled});
    ASSERT_TRUE(process.waitForFinished()) << "rcc did not finish";
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    ASSERT_TRUE(QResource::registerResource(compiled));

    const Bundle widget = Bundle::named(QStringLiteral("BundleTestsWidget.appex"));
    EXPECT_EQ(widget.bundleIdentifier(), std::optional<QString>(QStringLiteral("com.example.widget")));
    EXPECT_EQ(widget.bundleName(), QStringLiteral("BundleTestsWidget.appex"));
    EXPECT_EQ(widget.localizedString(QStringLiteral("widget.title")), QStringLiteral("Upcoming"));
    EXPECT_EQ(widget.path(QStringLiteral("TimeZoneLocations"), QStringLiteral("json")),
              std::optional<QString>(QStringLiteral(":/bundles/BundleTestsWidget.appex/TimeZoneLocations.json")));
    EXPECT_EQ(widget.url(QStringLiteral("TimeZoneLocations"), QStringLiteral("json")),
              std::optional<QUrl>(QUrl(QStringLiteral("qrc:/bundles/BundleTestsWidget.appex/TimeZoneLocations.json"))));
    EXPECT_EQ(widget.data(QStringLiteral("TimeZoneLocations"), QStringLiteral("json")), std::optional<QByteArray>("{}"));
    EXPECT_TRUE(QResource::unregisterResource(compiled));
}
