/*
 * Keeps one long-poll request open at Dropbox and ends when it is answered, with an error only if
 * the call failed or no authorized client exists. To learn what changed, the caller has to list
 * from its cursor afterwards.
 */
#include "LibraryManager/Services/Sync/Dropbox/DropboxLongpollOperation.h"

#include "LibraryManager/Services/Sync/Dropbox/AuthorizedDropboxClient.h"
#include "LibraryManager/Services/Sync/Dropbox/DropboxServiceOperationError.h"
#include "Platform/Dropbox/DropboxUserClient.h"

namespace ondrix {

using Case = DropboxServiceOperationError::Case;

DropboxLongpollOperation::DropboxLongpollOperation(QString dropboxPath, QString cursor)
    : m_dropboxPath(std::move(dropboxPath)), m_cursor(std::move(cursor)) {}

DropboxLongpollOperation::~DropboxLongpollOperation() = default;

void DropboxLongpollOperation::begin() {
    const std::shared_ptr<platform::DropboxUserClient> client = authorizedDropboxClient();
    if (!client) {
        end(std::make_shared<DropboxServiceOperationError>(Case::missingAuthentication));
        return;
    }
    // The callback owns the operation, which therefore stays alive while the request is pending.
    const auto self = std::static_pointer_cast<DropboxLongpollOperation>(shared_from_this());
    client->listFolderLongpoll(m_cursor, timeoutSeconds, [self](std::optional<platform::DropboxLongpollResult>,
                                                                platform::DropboxCallErrorPointer error) {
        // Changes or none, the answer ends the wait; what it says is not read.
        if (!error) {
            self->end();
            return;
        }
        // The call's error travels inside the wrapper, where a caller can tell a reset cursor from
        // other failures.
        self->end(std::make_shared<DropboxServiceOperationError>(
            DropboxServiceOperationError::callError(Case::listFolderLongpollError, std::move(error))));
    });
}

} // namespace ondrix
