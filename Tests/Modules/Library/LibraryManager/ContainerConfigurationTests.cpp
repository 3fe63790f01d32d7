/*
 * Builds bundles from Info.plist files written into scratch folders and checks which suffixes,
 * container identifiers, folder names and auxiliary flag ContainerConfiguration derives from them.
 * Most tests walk a table of cases, each with its entries and the expected result, and compare
 * after the bundle has been opened. The LibraryManager functions are checked against the same two
 * base identifiers, and the raw values of BuildType are pinned at the end.
 */
#include "LibraryManager/ContainerConfiguration.h"

#include <QDir>
#include "LibraryManager/BuildType.h"
#include "LibraryManager/LibraryManager.h"
#include "LibraryTestSupport.h"
#include "OrvexFoundation/Core/RawRepresentable.h"
#include "Platform/Resources/Bundle.h"
#include "Platform/Values/PropertyList.h"

using namespace ondrix;

namespace {

/// A bundle in a scratch folder with the given Info.plist entries.
platform::Bundle bundleWithInfo(const testsupport::ScratchFolder &scratch, const QString &folderName,
                                const QVariantMap &info) {
    // The folder is made first because the list is written into it, and the bundle is opened last
    // so that its Info.plist is already in place.
    const QString root = scratch.filePath(folderName);
    QDir().mkpath(root);
    platform::writePropertyListFile(root + QStringLiteral("/Info.plist"), info, platform::PropertyListFormat::xml);
    return platform::Bundle::withResourcePrefix(root);
}

// Both bases are spelled out here instead of being taken from the library, so a changed identifier
// there fails these tests.
const QString groupBase = QStringLiteral("KQ4TZ8VN2R.group.com.tarvelo.ondrix.macos");
const QString cloudBase = QStringLiteral("iCloud.com.tarvelo.ondrix");

} // namespace

TEST(ContainerConfigurationTests, SuffixesComeFromTheInfoPlistWithTheirFallbacks) {
    // An empty container suffix that is present counts as a value and stays empty, while a missing
    // one or one of another type takes the identifier suffix. With ".x" and the boolean true, both
    // suffixes are therefore ".x".
    const struct {
        const char *label;
        QVariantMap info;
        QString identifierSuffix;
        QString containerSuffix;
    } cases[] = {
        {"neither key", {}, QStringLiteral(".development"), QStringLiteral(".development")},
        {"empty container suffix", {{QStringLiteral("OndrixContainerSuffix"), QString()}}, QStringLiteral(".development"), QString()},
        {"identifier suffix only", {{QStringLiteral("OndrixIdentifierSuffix"), QStringLiteral(".beta")}}, QStringLiteral(".beta"), QStringLiteral(".beta")},
        {"both keys",
         {{QStringLiteral("OndrixIdentifierSuffix"), QStringLiteral(".beta")}, {QStringLiteral("OndrixContainerSuffix"), QStringLiteral(".shared")}},
         QStringLiteral(".beta"), QStringLiteral(".shared")},
        {"number counts as absent", {{QStringLiteral("OndrixIdentifierSuffix"), qint64(3)}}, QStringLiteral(".development"), QStringLiteral(".development")},
        {"number container suffix falls back to the identifier suffix",
         {{QStringLiteral("OndrixIdentifierSuffix"), QStringLiteral(".x")}, {QStringLiteral("OndrixContainerSuffix"), true}},
         QStringLiteral(".x"), QStringLiteral(".x")},
    };
    for (const auto &c : cases) {
        // Every case uses the folder name "App", so each needs a scratch folder of its own to
        // start without the previous case's Info.plist.
        testsupport::ScratchFolder scratch;
        const ContainerConfiguration configuration(bundleWithInfo(scratch, QStringLiteral("App"), c.info));
        EXPECT_EQ(configuration.identifierSuffix(), c.identifierSuffix) << c.label;
        EXPECT_EQ(configuration.containerSuffix(), c.containerSuffix) << c.label;
        // Only the container suffix enters the two container identifiers: with ".beta" and
        // ".shared" both end in ".shared".
        EXPECT_EQ(configuration.appGroupIdentifier(), groupBase + c.containerSuffix) << c.label;
        EXPECT_EQ(configuration.ubiquityContainerIdentifier(), cloudBase + c.containerSuffix) << c.label;
    }
}

TEST(ContainerConfigurationTests, AppGroupRootNeverCarriesASuffix) {
    EXPECT_EQ(LibraryManager::appGroupRoot(), groupBase);
    // The suffix here is the one the running test program has, so the expectation is built from it
    // and holds whatever its value.
    EXPECT_EQ(LibraryManager::appGroupIdentifier(), groupBase + LibraryManager::containerSuffix());
    EXPECT_EQ(LibraryManager::ubiquityContainerIdentifier(), cloudBase + LibraryManager::containerSuffix());
}

TEST(ContainerConfigurationTests, BundleFolderNameDropsOnlyThePathExtension) {
    testsupport::ScratchFolder scratch;
    // Only the part after the last dot goes: "Ondrix.Mini.app" keeps its inner dot and gives
    // "Ondrix.Mini". The folder names differ, so one scratch folder serves all cases.
    const struct { QString folder; QString expected; } cases[] = {
        {QStringLiteral("Sharing.appex"), QStringLiteral("Sharing")},
        {QStringLiteral("Widget"), QStringLiteral("Widget")},
        {QStringLiteral("Ondrix.Mini.app"), QStringLiteral("Ondrix.Mini")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ContainerConfiguration::bundleFolderName(bundleWithInfo(scratch, c.folder, {})), c.expected) << qPrintable(c.folder);
    // A program without bundle is named after its executable.
    EXPECT_FALSE(ContainerConfiguration::bundleFolderName(platform::Bundle()).isEmpty());
}

TEST(ContainerConfigurationTests, AuxiliaryApplicationNeedsABooleanTrue) {
    // The type decides as well as the value: the text "YES" and the number 1 both give false,
    // where a lenient conversion could give true.
    const struct { const char *label; QVariantMap info; bool expected; } cases[] = {
        {"absent", {}, false},
        {"true", {{QStringLiteral("OndrixAuxiliaryApplication"), true}}, true},
        {"false", {{QStringLiteral("OndrixAuxiliaryApplication"), false}}, false},
        {"text", {{QStringLiteral("OndrixAuxiliaryApplication"), QStringLiteral("YES")}}, false},
        {"number", {{QStringLiteral("OndrixAuxiliaryApplication"), qint64(1)}}, false},
    };
    for (const auto &c : cases) {
        testsupport::ScratchFolder scratch;
        EXPECT_EQ(ContainerConfiguration::isAuxiliaryApplication(bundleWithInfo(scratch, QStringLiteral("App"), c.info)), c.expected)
            << c.label;
    }
}

TEST(ContainerConfigurationTests, BuildTypeRawValues) {
    // 0 and 1 are the valid raw values; 2 lies just past them and gives no value instead of an
    // invalid BuildType.
    EXPECT_EQ(orvex::fromRawValue<BuildType>(0), BuildType::debug);
    EXPECT_EQ(orvex::fromRawValue<BuildType>(1), BuildType::release);
    EXPECT_EQ(orvex::fromRawValue<BuildType>(2), std::nullopt);
    EXPECT_EQ(foundationBuildType, BuildType::release);
}
