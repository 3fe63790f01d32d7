/*
 * Translates between record types and their stored names. A type added to the enum needs a case in
 * the switch and an entry in the lookup list.
 */
#include "LibraryManager/Services/Sync/CloudKit/OndrixRecordType.h"

#include "OrvexFoundation/Core/RawRepresentable.h"

namespace ondrix {

QString rawValue(OndrixRecordType type) {
    switch (type) {
    case OndrixRecordType::cloudKitShare: return QStringLiteral("cloudkit.share");
    case OndrixRecordType::users: return QStringLiteral("Users");
    case OndrixRecordType::store: return QStringLiteral("Store");
    case OndrixRecordType::changeSet: return QStringLiteral("ChangeSet");
    case OndrixRecordType::blob: return QStringLiteral("Blob");
    }
    return {};
}

std::optional<OndrixRecordType> fromRawValue(std::type_identity<OndrixRecordType>, const QString &rawValue) {
    using T = OndrixRecordType;
    // A type left out here is not recognised when read back, and DownloadChangesOperation stops at
    // its records with unknownRecordType.
    return orvex::caseWithRawValue(rawValue, {T::cloudKitShare, T::users, T::store, T::changeSet, T::blob});
}

} // namespace ondrix
