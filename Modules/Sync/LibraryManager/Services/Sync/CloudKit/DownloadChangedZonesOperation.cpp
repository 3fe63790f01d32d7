/*
 * Makes one listing of the database and passes its parts on in a fixed order: the changed zones to
 * the provider, then the reset or deletion handler, the zones to write again, and the completion
 * handler. The operation ends only after these calls, so one that requires it finds the provider
 * filled and the handlers' work done.
 */
#include "LibraryManager/Services/Sync/CloudKit/DownloadChangedZonesOperation.h"

#include "OrvexFoundation/Logging/Logger.h"
#include "Platform/CloudKit/CKError.h"
#include "Platform/CloudKit/CloudDatabaseBackend.h"

namespace ondrix {

using platform::CKError;

DownloadChangedZonesOperation::DownloadChangedZonesOperation(CloudDatabase database,
                                                             std::optional<QByteArray> previousServerChangeToken)
    : m_database(std::move(database)), m_previousToken(std::move(previousServerChangeToken)), m_provider(ZoneList()) {}

DownloadChangedZonesOperation::~DownloadChangedZonesOperation() = default;

// A null error, or one that is not a CKError, is no reset.
bool DownloadChangedZonesOperation::isReset(const platform::Error *error) {
    const auto *cloud = dynamic_cast<const CKError *>(error);
    if (!cloud)
        return false;
    const auto resetCode = [](CKError::Code code) {
        return code == CKError::Code::changeTokenExpired || code == CKError::Code::userDeletedZone
               || code == CKError::Code::zoneNotFound;
    };
    if (resetCode(cloud->errorCode()))
        return true;
    // One item is enough: a partial failure holding a single zoneNotFound counts as a reset
    // whatever the other items say.
    if (cloud->errorCode() == CKError::Code::partialFailure) {
        for (const auto &item : cloud->partialErrorsByItemID())
            if (item && resetCode(item->errorCode()))
                return true;
    }
    return false;
}

void DownloadChangedZonesOperation::begin() {
    ORVEX_LOG_TRACE("Downloading changed store zones");
    platform::ErrorPointer error;
    ZoneList changed;
    ZoneList deleted;
    ZoneList writeAgain;
    try {
        const auto changes = m_database->databaseChanges(m_previousToken.value_or(QByteArray()));
        for (const platform::CKRecordZoneID &zone : changes.changedZones) {
            // Zones listed as A, Settings, B come out as Settings, A, B.
            if (zone.zoneName == QLatin1String("Settings"))
                changed.prepend(zone);
            else
                changed.append(zone);
        }
        deleted = changes.deletedZones;
        writeAgain = changes.zonesToWriteAgain;
        m_newToken = changes.token;
    } catch (...) {
        error = currentCloudError();
    }
    // Set after a failure too: the listing threw before a zone was added, so readers get an empty
    // list.
    m_provider.setValue(changed);
    if (isReset(error.get())) {
        m_newToken.reset();
        if (cloudDataWasResetHandler)
            cloudDataWasResetHandler();
    } else if (!deleted.isEmpty() && zoneDeletionHandler) {
        zoneDeletionHandler(deleted);
    }
    if (!writeAgain.isEmpty() && zonesToWriteAgainHandler)
        zonesToWriteAgainHandler(writeAgain);
    QStringList names;
    for (const auto &zone : std::as_const(changed))
        names.append(zone.zoneName);
    ORVEX_LOG_VERBOSE(QStringLiteral("Zones with changes in CloudKit: ") + names.join(QStringLiteral(", ")));
    // The new token is assigned only when the listing succeeds, so after a first run that fails,
    // reset or not, the handler gets the error and no token.
    if (downloadChangedZonesCompletionHandler)
        downloadChangedZonesCompletionHandler(error, m_newToken);
    end(error);
}

} // namespace ondrix
