#pragma once
#include "OndrixLibraryExport.h"
#include <QString>
#include <optional>
#include "LibraryManager/Components/BucketManager/StoreType.h"

namespace ondrix {

/// The identifiers of the four standard stores and the naming of store
/// entries in the library's "Stores" folder: "<identifier>.<extension>",
/// where the extension is the raw value of the store's type.
class ONDRIX_LIBRARY_EXPORT StoreNaming {
public:
    StoreNaming() = delete;

    [[nodiscard]] static QString generalStoreIdentifier() { return QStringLiteral("General"); }
    [[nodiscard]] static QString settingsStoreIdentifier() { return QStringLiteral("Settings"); }
    [[nodiscard]] static QString templatesStoreIdentifier() { return QStringLiteral("Templates"); }
    [[nodiscard]] static QString systemStoreIdentifier() { return QStringLiteral("System"); }

    /// `settings`, `templates` and `system` for their standard identifiers;
    /// `document` for every other one, "General" and project stores alike.
    [[nodiscard]] static StoreType storeType(const QString &forStoreIdentifier);

    /// Whether an identifier can name a store entry: not empty, not starting
    /// with "." (hidden entries are never listed as stores), no "/" and no
    /// NUL, valid UTF-16, and short enough that the entry's name stays within
    /// the file system's 255 bytes. Project
    /// identifiers arrive from downloads and imports; anything else could
    /// name a file outside the "Stores" folder or none at all.
    [[nodiscard]] static bool isSafeStoreIdentifier(const QString &identifier);

    /// "<identifier>.<extension of its store type>". Throws StoreError
    /// (invalidStoreIdentifier) for an identifier that is not safe.
    [[nodiscard]] static QString entryName(const QString &forStoreIdentifier);

    struct Entry {
        QString identifier;
        StoreType type;
        friend bool operator==(const Entry &, const Entry &) = default;
    };
    /// The identifier and type an entry's name stands for: the name without
    /// its extension, and the type whose raw value the extension is. None
    /// when the extension is no store type's or the identifier is not safe.
    [[nodiscard]] static std::optional<Entry> entry(const QString &withEntryName);
};

} // namespace ondrix
