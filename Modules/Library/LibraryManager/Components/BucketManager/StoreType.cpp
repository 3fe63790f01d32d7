/*
 * Ties each store kind to the text that serves as its raw value and extension, and finds the kind
 * again by trying the listed cases. A new kind needs its text in the switch and a place in both
 * lists, or it could be written but not read back.
 */
#include "LibraryManager/Components/BucketManager/StoreType.h"

#include <QHashFunctions>
#include "OrvexFoundation/Core/RawRepresentable.h"

namespace ondrix {

QString rawValue(StoreType type) {
    switch (type) {
    case StoreType::document: return QStringLiteral("ondrix-document");
    case StoreType::settings: return QStringLiteral("ondrix-settings");
    case StoreType::templates: return QStringLiteral("ondrix-templates");
    case StoreType::system: return QStringLiteral("ondrix-system");
    }
    // Reached only by a value outside the four cases.
    return {};
}

std::optional<StoreType> fromRawValue(std::type_identity<StoreType>, const QString &rawValue) {
    return orvex::caseWithRawValue(rawValue,
                                   {StoreType::document, StoreType::settings, StoreType::templates, StoreType::system});
}

QSet<StoreType> allStoreTypes() {
    return {StoreType::document, StoreType::settings, StoreType::templates, StoreType::system};
}

size_t qHash(StoreType type, size_t seed) {
    return ::qHash(rawValue(type), seed);
}

} // namespace ondrix
