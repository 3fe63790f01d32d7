/*
 * Checks that a manifest entry hands its store, its bundle and its change set identifiers on to
 * the metadata payload made from it.
 */
#include <gtest/gtest.h>
#include "LibraryManager/Components/ChangeSetManager/ChangeSetBundleManifestEntry.h"
#include "LibraryManager/Components/ChangeSetManager/ChangeSetBundleMetadataPayload.h"

using ondrix::ChangeSetBundleManifestEntry;
using ondrix::ChangeSetBundleScope;

TEST(ChangeSetBundleManifestEntryMetadataTests, MetadataNamesTheBundleAndItsChangeSets) {
    // The entry holds its identifiers as a set, which has no order of its own, while the payload
    // holds a list. The list must come out sorted, so c3, a1, b2 becomes a1, b2, c3, and an empty
    // set gives an empty list.
    const struct {
        const char *name;
        QSet<QString> identifiers;
        QStringList expected;
    } cases[] = {
        {"no change sets", {}, {}},
        {"several", {QStringLiteral("c3"), QStringLiteral("a1"), QStringLiteral("b2")},
         {QStringLiteral("a1"), QStringLiteral("b2"), QStringLiteral("c3")}},
    };
    for (const auto &c : cases) {
        const ChangeSetBundleManifestEntry entry(QStringLiteral("STORE-1"), QStringLiteral("BUNDLE"), c.identifiers,
                                                 ChangeSetBundleScope::cloud);
        const ondrix::ChangeSetBundleMetadataPayload metadata = entry.metadataPayload();
        EXPECT_EQ(metadata.storeIdentifier(), QStringLiteral("STORE-1")) << c.name;
        EXPECT_EQ(metadata.bundleIdentifier(), QStringLiteral("BUNDLE")) << c.name;
        EXPECT_EQ(metadata.changeSetIdentifiers(), c.expected) << c.name;
    }
}
