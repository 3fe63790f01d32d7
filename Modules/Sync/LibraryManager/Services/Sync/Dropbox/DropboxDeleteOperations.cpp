/*
 * Runs the three deletions of the Dropbox sync as asynchronous operations: a store in the cloud, a
 * store on this installation, and the whole remote tree. The two remote ones fetch the client when
 * they start and end with an authentication error if there is none. Their callbacks hold the
 * operation itself, and each path has to reach end() once for the operation to finish. The local
 * one only runs its handler.
 */
#include "LibraryManager/Services/Sync/Dropbox/DropboxDeleteOperations.h"

#include "LibraryManager/Services/Sync/Dropbox/AuthorizedDropboxClient.h"
#include "LibraryManager/Services/Sync/Dropbox/DropboxPaths.h"
#include "LibraryManager/Services/Sync/Dropbox/DropboxServiceOperationError.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Dropbox/DropboxUserClient.h"

namespace ondrix {

using Case = DropboxServiceOperationError::Case;

namespace {

orvex::ErrorPointer missingAuthentication() {
    return std::make_shared<DropboxServiceOperationError>(Case::missingAuthentication);
}

} // namespace

DropboxRemoteDeleteOperation::DropboxRemoteDeleteOperation(QString rootDropboxPath, QString storeIdentifier)
    : m_rootDropboxPath(std::move(rootDropboxPath)), m_storeIdentifier(std::move(storeIdentifier)) {}

void DropboxRemoteDeleteOperation::begin() {
    const std::shared_ptr<platform::DropboxUserClient> client = authorizedDropboxClient();
    if (!client) {
        end(missingAuthentication());
        return;
    }
    platform::DropboxUploadArg arg;
    arg.path = deletedStoreMarkerDropboxPath(m_rootDropboxPath, m_storeIdentifier);
    // Captured by the callback, so the operation stays alive until Dropbox has answered.
    const auto self = std::static_pointer_cast<DropboxRemoteDeleteOperation>(shared_from_this());
    client->upload(arg, m_storeIdentifier.toUtf8(),
                   [self](std::optional<platform::DropboxMetadata>, platform::DropboxCallErrorPointer error) {
                       // A write conflict means that something already stands at the marker's
                       // path, so it counts as written and the deletion goes on. Other errors end
                       // the operation with the folder untouched.
                       if (error && !error->isWriteConflict()) {
                           self->end(std::make_shared<DropboxServiceOperationError>(
                               DropboxServiceOperationError::callError(Case::uploadError, error)));
                           return;
                       }
                       // Leaves the client's callback before the next request is started.
                       platform::DispatchQueue::global()->async([self] { self->deleteStoreFolder(); });
                   });
}

// Second step, reached only after the marker. The client is fetched again, because the account may
// have been unlinked while the marker was being uploaded.
void DropboxRemoteDeleteOperation::deleteStoreFolder() {
    const std::shared_ptr<platform::DropboxUserClient> client = authorizedDropboxClient();
    if (!client) {
        end(missingAuthentication());
        return;
    }
    const auto self = std::static_pointer_cast<DropboxRemoteDeleteOperation>(shared_from_this());
    // The error is dropped on purpose here: by now the marker is in place, and the operation ends
    // as a success either way.
    client->deleteV2(m_rootDropboxPath + QLatin1Char('/') + m_storeIdentifier,
                     [self](std::optional<platform::DropboxMetadata>, platform::DropboxCallErrorPointer) { self->end(); });
}

DropboxLocalDeleteOperation::DropboxLocalDeleteOperation(QString rootDropboxPath, QString storeIdentifier)
    : m_rootDropboxPath(std::move(rootDropboxPath)), m_storeIdentifier(std::move(storeIdentifier)) {}

void DropboxLocalDeleteOperation::begin() {
    // Without a handler there is nothing to remove and the operation succeeds.
    if (m_deletionHandler) {
        try {
            m_deletionHandler(m_storeIdentifier);
        } catch (...) {
            // The handler may throw; the exception becomes the operation's error, and the return
            // keeps end() from being called a second time.
            end(DropboxServiceOperationError::fromCurrentException());
            return;
        }
    }
    end();
}

DropboxRemoveAllOperation::DropboxRemoveAllOperation(QString rootDropboxPath)
    : m_rootDropboxPath(std::move(rootDropboxPath)) {}

void DropboxRemoveAllOperation::begin() {
    const std::shared_ptr<platform::DropboxUserClient> client = authorizedDropboxClient();
    if (!client) {
        end(missingAuthentication());
        return;
    }
    const auto self = std::static_pointer_cast<DropboxRemoveAllOperation>(shared_from_this());
    // Unlike the folder deletion of a single store, an error is reported here, including one for a
    // root that does not exist.
    client->deleteV2(m_rootDropboxPath, [self](std::optional<platform::DropboxMetadata>, platform::DropboxCallErrorPointer error) {
        self->end(error ? std::make_shared<DropboxServiceOperationError>(
                              DropboxServiceOperationError::callError(Case::deleteError, error))
                        : nullptr);
    });
}

} // namespace ondrix
