/*
 * Checks how each library directory is mapped to a path below a private or a shared root. With two
 * different roots the expected path shows which root a folder belongs to; with equal roots every
 * folder must end up in the one tree. The raw values are tested separately, since they also serve
 * to look a directory up by name.
 */
#include "LibraryManager/LibraryDirectory.h"

#include "LibraryTestSupport.h"
#include "OrvexFoundation/Core/RawRepresentable.h"

using namespace ondrix;
using D = LibraryDirectory;

namespace {

// Both loops below run over this list, so a directory left out here escapes the equal roots and
// round trip checks.
const D allDirectories[] = {D::privateRoot, D::sharedRoot, D::stores, D::persistentInfo, D::derivedInfo, D::revisions,
                            D::uiDatabase, D::mirrorService, D::widgets, D::fullTextSearchService, D::cachedInfo,
                            D::cachedAttachments};

// Turns the resulting URL back into a plain path, so that the tests can compare simple strings.
QString pathOf(D directory, const QString &privateRoot, const QString &sharedRoot) {
    return url(directory, QUrl::fromLocalFile(privateRoot), QUrl::fromLocalFile(sharedRoot)).toLocalFile();
}

} // namespace

TEST(LibraryDirectoryTests, ExtensionRootsSplitTheFoldersBetweenThePrivateAndTheSharedRoot) {
    const QString app = QStringLiteral("/c/Release/Application");
    const QString ext = QStringLiteral("/c/Release/Extensions/Sharing");
    // DerivedInfo exists under both roots: derivedInfo itself is private to the extension, while
    // cachedAttachments lies in the application's DerivedInfo and is shared.
    const struct { D directory; QString expected; } cases[] = {
        {D::privateRoot, ext},
        {D::sharedRoot, app},
        {D::stores, app + QStringLiteral("/Stores")},
        {D::persistentInfo, ext + QStringLiteral("/PersistentInfo")},
        {D::derivedInfo, ext + QStringLiteral("/DerivedInfo")},
        {D::revisions, ext + QStringLiteral("/DerivedInfo/Revisions")},
        {D::uiDatabase, ext + QStringLiteral("/DerivedInfo/UI Database")},
        {D::mirrorService, ext + QStringLiteral("/DerivedInfo/Mirror Service")},
        {D::widgets, app + QStringLiteral("/Widgets")},
        {D::fullTextSearchService, ext + QStringLiteral("/DerivedInfo/Full Text Search")},
        {D::cachedInfo, ext + QStringLiteral("/DerivedInfo/CachedInfo")},
        {D::cachedAttachments, app + QStringLiteral("/DerivedInfo/CachedAttachments")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(pathOf(c.directory, ext, app), c.expected) << qPrintable(name(c.directory));
}

TEST(LibraryDirectoryTests, EqualRootsPutEveryFolderUnderTheOneRoot) {
    const QString root = QStringLiteral("/c/Release/Application");
    for (const D directory : allDirectories) {
        const QString path = pathOf(directory, root, root);
        // The added slash keeps a sibling such as /c/Release/Application2 from passing as a folder
        // below the root.
        EXPECT_TRUE(path == root || path.startsWith(root + QLatin1Char('/'))) << qPrintable(name(directory)) << " " << path.toStdString();
        // This text is the raw value of sharedRoot, a marker that must not turn up as a folder
        // name.
        EXPECT_FALSE(path.contains(QStringLiteral("<shared>")));
    }
    EXPECT_EQ(pathOf(D::cachedAttachments, root, root), root + QStringLiteral("/DerivedInfo/CachedAttachments"));
}

TEST(LibraryDirectoryTests, RawValuesAreTheFolderNames) {
    for (const D directory : allDirectories)
        EXPECT_EQ(orvex::fromRawValue<D>(rawValue(directory)), directory) << qPrintable(name(directory));
    EXPECT_EQ(rawValue(D::privateRoot), QString());
    EXPECT_EQ(rawValue(D::sharedRoot), QStringLiteral("<shared>"));
    EXPECT_EQ(rawValue(D::uiDatabase), QStringLiteral("UI Database"));
    // The lookup is exact, so a lower-case spelling finds nothing.
    EXPECT_EQ(orvex::fromRawValue<D>(QStringLiteral("stores")), std::nullopt);
    EXPECT_EQ(orvex::fromRawValue<D>(QStringLiteral("Attachments")), std::nullopt);
}
