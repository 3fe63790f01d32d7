#include "LibraryManager/Components/BucketManager/StoreNaming.h"

#include <algorithm>
#include "LibraryManager/Components/BucketManager/StoreError.h"

namespace ondrix {

namespace {

// The longest extension, so that every identifier that passes the check
// names an entry of at most 255 bytes whatever its type.
constexpr qsizetype longestEntryNameBytes = 255;
qsizetype longestExtensionBytes() {
    qsizetype longest = 0;
    for (const StoreType type : allStoreTypes())
        longest = std::max(longest, pathExtension(type).toUtf8().size());
    return longest;
}

} // namespace

StoreType StoreNaming::storeType(const QString &forStoreIdentifier) {
    if (forStoreIdentifier == settingsStoreIdentifier())
        return StoreType::settings;
    if (forStoreIdentifier == templatesStoreIdentifier())
        return StoreType::templates;
    if (forStoreIdentifier == systemStoreIdentifier())
        return StoreType::system;
    return StoreType::document;
}

bool StoreNaming::isSafeStoreIdentifier(const QString &identifier) {
    // A leading dot covers "." and "..", and every hidden name: the listing of
    // the "Stores" folder skips those (the files of deleted stores among
    // them), so a store under one would be lost at the next launch.
    if (identifier.isEmpty() || identifier.startsWith(QLatin1Char('.')))
        return false;
    if (identifier.contains(QLatin1Char('/')) || identifier.contains(QChar(u'\0')) || !identifier.isValidUtf16())
        return false;
    static const qsizetype extensionBytes = longestExtensionBytes();
    return identifier.toUtf8().size() + 1 + extensionBytes <= longestEntryNameBytes;
}

QString StoreNaming::entryName(const QString &forStoreIdentifier) {
    if (!isSafeStoreIdentifier(forStoreIdentifier))
        throw StoreError(StoreError::Case::invalidStoreIdentifier, forStoreIdentifier);
    return forStoreIdentifier + QLatin1Char('.') + pathExtension(storeType(forStoreIdentifier));
}

std::optional<StoreNaming::Entry> StoreNaming::entry(const QString &withEntryName) {
    const qsizetype dot = withEntryName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return std::nullopt;
    const std::optional<StoreType> type = fromRawValue(std::type_identity<StoreType>(), withEntryName.mid(dot + 1));
    const QString identifier = withEntryName.left(dot);
    if (!type || !isSafeStoreIdentifier(identifier))
        return std::nullopt;
    return Entry{identifier, *type};
}

} // namespace ondrix
