// The library's Dropbox tree: how each path is built and which paths the
// recognisers accept.
#include "LibraryManager/Services/Sync/Dropbox/DropboxPaths.h"

#include <gtest/gtest.h>

using namespace ondrix;

namespace {
const QString pathsRoot = QStringLiteral("/sync");
// Begins with the same characters as the other root, so a recogniser that only compared the start
// of the text would mix the two trees up.
const QString devRoot = QStringLiteral("/sync-dev");
} // namespace

TEST(DropboxPathsTests, BuildersJoinRootStoreAndItemWithSlashes) {
    const QString s = QStringLiteral("S1");
    EXPECT_EQ(changeSetDropboxPath(pathsRoot, s, QStringLiteral("C1")), QStringLiteral("/sync/S1/C1"));
    EXPECT_EQ(blobDropboxPath(pathsRoot, s, QStringLiteral("B1")), QStringLiteral("/sync/S1/blobs/B1"));
    EXPECT_EQ(bundlePayloadDropboxPath(pathsRoot, s, QStringLiteral("K1")), QStringLiteral("/sync/S1/bundles/K1-payload"));
    EXPECT_EQ(bundleMetadataDropboxPath(pathsRoot, s, QStringLiteral("K1")), QStringLiteral("/sync/S1/bundles/K1-metadata"));
    // The general form of the two paths above: the suffix is appended to the bundle identifier as
    // it stands, including its hyphen.
    EXPECT_EQ(bundleFileDropboxPath(pathsRoot, s, QStringLiteral("K1"), QStringLiteral("-x")), QStringLiteral("/sync/S1/bundles/K1-x"));
    EXPECT_EQ(deletedStoreMarkerDropboxPath(pathsRoot, s), QStringLiteral("/sync/S1-deleted"));
    // These names sit at the same level as change sets in a store's folder, so a path ending in
    // one of them must not be read as a change set.
    EXPECT_EQ(reservedStoreFolderNames(), (QStringList{QStringLiteral("blobs"), QStringLiteral("bundles")}));
}

TEST(DropboxPathsTests, RecognisersAcceptOnlyTheirOwnShapeUnderTheirOwnRoot) {
    using Pair = std::optional<std::pair<QString, QString>>;
    // An accepted path splits at its slashes into five parts, the first one empty: "", "sync",
    // "S1", "blobs", "B1". The count alone is not enough, since "sync/S1/blobs/B1/x" also has five
    // but doesn't begin with an empty one. Only one "-metadata" is cut from the end, which leaves
    // "K1-metadata" of the doubled name.
    const struct {
        const char *path;
        const QString &root;
        Pair blob;
        Pair metadata;
    } cases[] = {
        {"/sync/S1/blobs/B1", pathsRoot, Pair{{"S1", "B1"}}, std::nullopt},
        {"/sync/S1/bundles/K1-metadata", pathsRoot, std::nullopt, Pair{{"S1", "K1"}}},
        {"/sync/S1/bundles/K1-metadata-metadata", pathsRoot, std::nullopt, Pair{{"S1", "K1-metadata"}}},
        {"/sync/S1/bundles/K1-payload", pathsRoot, std::nullopt, std::nullopt},
        {"/sync/S1/bundles", pathsRoot, std::nullopt, std::nullopt},                   // three parts after the root
        {"/sync/S1/bundles/K1-metadata/x", pathsRoot, std::nullopt, std::nullopt},     // six parts
        {"/sync-dev/S1/blobs/B1", pathsRoot, std::nullopt, std::nullopt},              // another build's root
        {"/sync/S1/blobs/B1", devRoot, std::nullopt, std::nullopt},
        {"/sync-dev/S1/blobs/B1", devRoot, Pair{{"S1", "B1"}}, std::nullopt},
        {"/Sync/S1/blobs/B1", pathsRoot, std::nullopt, std::nullopt},                  // case matters
        {"/sync/S1/Blobs/B1", pathsRoot, std::nullopt, std::nullopt},
        {"/sync//S1/blobs/B1", pathsRoot, std::nullopt, std::nullopt},                 // doubled slash: one part more
        {"/sync/S1/blobs/B1/", pathsRoot, std::nullopt, std::nullopt},                 // trailing slash
        {"sync/S1/blobs/B1/x", pathsRoot, std::nullopt, std::nullopt},                 // not absolute
        {"/sync/S1/blobs/", pathsRoot, Pair{{"S1", ""}}, std::nullopt},                // shape only: identifiers are checked apart
    };
    for (const auto &c : cases) {
        const QString path = QString::fromLatin1(c.path);
        // Both recognisers see every path, so one that accepted the other's shape would fail here
        // as well.
        EXPECT_EQ(blobIdentifiers(path, c.root), c.blob) << c.path;
        EXPECT_EQ(bundleMetadataIdentifiers(path, c.root), c.metadata) << c.path;
    }
    // The number is the exact count of parts, including the empty one before the first slash.
    // "/sync/S1" has three, so asking for four gives nothing.
    EXPECT_EQ(dropboxPathComponents(QStringLiteral("/sync/S1"), pathsRoot, 3),
              (QStringList{QString(), QStringLiteral("sync"), QStringLiteral("S1")}));
    EXPECT_EQ(dropboxPathComponents(QStringLiteral("/sync/S1"), pathsRoot, 4), std::nullopt);
}

TEST(DropboxPathsTests, OnlyIdentifiersThatNameOneFileAreUsable) {
    // Dots are refused only when "." or ".." is the whole identifier, so "..x" passes, while a
    // slash or backslash is refused wherever it stands. The last row passes its length of 3
    // because without it the text would end at the null character and become the usable identifier
    // "a".
    const struct {
        QString identifier;
        bool usable;
    } cases[] = {
        {QStringLiteral("8F0C2B6E-1D0A-4C1B-9E37-5E1A0C2D3F40"), true},
        {QStringLiteral("Attachments.x"), true},
        {QStringLiteral("..x"), true},
        {QString(), false},
        {QStringLiteral("."), false},
        {QStringLiteral(".."), false},
        {QStringLiteral("../etc"), false},
        {QStringLiteral("a\\b"), false},
        {QString::fromUtf16(u"a\0b", 3), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(isUsableDropboxIdentifier(c.identifier), c.usable) << c.identifier.toStdString();
}
