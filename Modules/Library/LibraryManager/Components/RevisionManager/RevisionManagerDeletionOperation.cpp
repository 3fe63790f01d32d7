/*
 * Hands a store's deletion to a single service: begin() logs and passes on the request, and the
 * operation stays open until the service calls the completion handler, which ends it with the
 * service's error, if there is one.
 */
#include "LibraryManager/Components/RevisionManager/RevisionManagerDeletionOperation.h"

#include "LibraryManager/LibraryService.h"
#include "OrvexFoundation/Logging/Logger.h"

namespace ondrix {

RevisionManagerDeletionOperation::RevisionManagerDeletionOperation(const QString &storeIdentifier,
                                                                   const std::shared_ptr<LibraryService> &service)
    : RevisionManagerOperation(storeIdentifier, service) {}

RevisionManagerDeletionOperation::~RevisionManagerDeletionOperation() = default;

void RevisionManagerDeletionOperation::begin() {
    ORVEX_LOG_TRACE(QStringLiteral("Begin ") + description());
    service()->processDeletion(storeIdentifier(), serviceCompletionHandler());
}

} // namespace ondrix
