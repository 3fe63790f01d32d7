/*
 * Converts component kinds to numbers and case names, and numbers back to kinds. The conversions
 * lean on the enum being numbered without gaps from 0, so reordering its cases changes the raw
 * values.
 */
#include "LibraryManager/LibraryComponentType.h"

namespace ondrix {

qint16 rawValue(LibraryComponentType type) {
    return static_cast<qint16>(type);
}

std::optional<LibraryComponentType> fromRawValue(std::type_identity<LibraryComponentType>, qint16 rawValue) {
    // service is the last case, with value 8, so 9 and -1 give nothing. A case added after it
    // would be refused until this bound is moved.
    if (rawValue < 0 || rawValue > static_cast<qint16>(LibraryComponentType::service))
        return std::nullopt;
    return static_cast<LibraryComponentType>(rawValue);
}

QString name(LibraryComponentType type) {
    switch (type) {
    case LibraryComponentType::storeManager: return QStringLiteral("storeManager");
    case LibraryComponentType::changeSetManager: return QStringLiteral("changeSetManager");
    case LibraryComponentType::ioManager: return QStringLiteral("ioManager");
    case LibraryComponentType::ioComponent: return QStringLiteral("ioComponent");
    case LibraryComponentType::revisionManager: return QStringLiteral("revisionManager");
    case LibraryComponentType::calendarManager: return QStringLiteral("calendarManager");
    case LibraryComponentType::contactsManager: return QStringLiteral("contactsManager");
    case LibraryComponentType::manifest: return QStringLiteral("manifest");
    case LibraryComponentType::service: return QStringLiteral("service");
    }
    return {};
}

} // namespace ondrix
