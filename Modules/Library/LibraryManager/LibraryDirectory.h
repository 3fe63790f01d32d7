#pragma once
#include "OndrixLibraryExport.h"
#include <QString>
#include <QUrl>
#include <optional>
#include <type_traits>

namespace ondrix {

/// The named folders of a library and the root each one lies under. The
/// private root holds what belongs to one installation, the shared root what
/// the main application shares with its app extensions; the main
/// application's library has one folder as both.
enum class LibraryDirectory {
    privateRoot,            // the private root itself
    sharedRoot,             // the shared root itself
    stores,                 // shared / "Stores"
    persistentInfo,         // private / "PersistentInfo"
    derivedInfo,            // private / "DerivedInfo"
    revisions,              // private / "DerivedInfo" / "Revisions"
    uiDatabase,             // private / "DerivedInfo" / "UI Database"
    mirrorService,          // private / "DerivedInfo" / "Mirror Service"
    widgets,                // shared / "Widgets"
    fullTextSearchService,  // private / "DerivedInfo" / "Full Text Search"
    cachedInfo,             // private / "DerivedInfo" / "CachedInfo"
    cachedAttachments,      // shared / "DerivedInfo" / "CachedAttachments"
};

/// The folder name ("Stores"); "" for `privateRoot`, "<shared>" for `sharedRoot`.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QString rawValue(LibraryDirectory directory);
[[nodiscard]] ONDRIX_LIBRARY_EXPORT std::optional<LibraryDirectory> fromRawValue(std::type_identity<LibraryDirectory>, const QString &rawValue);
/// The case name ("persistentInfo"), as messages show it.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QString name(LibraryDirectory directory);

/// The folder's location for the two roots. Creates nothing, touches no disk.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QUrl url(LibraryDirectory directory, const QUrl &withPrivateRoot, const QUrl &sharedRoot);

[[nodiscard]] inline size_t qHash(LibraryDirectory directory, size_t seed = 0) {
    return ::qHash(static_cast<int>(directory), seed);
}

} // namespace ondrix
