/*
 * Converts service types to their stored numbers, back again, and to their case names.
 */
#include "LibraryManager/LibraryServiceType.h"

#include "OrvexFoundation/Core/RawRepresentable.h"

namespace ondrix {

qint16 rawValue(LibraryServiceType type) {
    return static_cast<qint16>(type);
}

// Stored numbers may be unknown, hence the optional: 20 gives cloudKitService, 25 gives no value,
// and -1 gives none, which is a case and not a failure. A new case must be added to this list too,
// or its number will not be recognized.
std::optional<LibraryServiceType> fromRawValue(std::type_identity<LibraryServiceType>, qint16 rawValue) {
    using T = LibraryServiceType;
    return orvex::caseWithRawValue(rawValue, {T::none, T::uiDatabase, T::mirrorService, T::cloudKitService,
                                              T::fullTextSearchService, T::undoService, T::dropboxService});
}

QString name(LibraryServiceType type) {
    switch (type) {
    case LibraryServiceType::none: return QStringLiteral("none");
    case LibraryServiceType::uiDatabase: return QStringLiteral("uiDatabase");
    case LibraryServiceType::mirrorService: return QStringLiteral("mirrorService");
    case LibraryServiceType::cloudKitService: return QStringLiteral("cloudKitService");
    case LibraryServiceType::fullTextSearchService: return QStringLiteral("fullTextSearchService");
    case LibraryServiceType::undoService: return QStringLiteral("undoService");
    case LibraryServiceType::dropboxService: return QStringLiteral("dropboxService");
    }
    // Reached only by a number cast to the type without matching a case.
    return {};
}

} // namespace ondrix
