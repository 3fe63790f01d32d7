/*
 * Walks a Dropbox folder listing page by page. begin() starts a fresh listing or continues an
 * earlier one, and each page goes through process(), which gathers the paths and asks for the next
 * page while the server reports more. The result and the final cursor are published only with the
 * last page, so a listing that fails midway leaves neither.
 */
#include "LibraryManager/Services/Sync/Dropbox/DropboxListOperation.h"

#include "LibraryManager/Services/Sync/Dropbox/AuthorizedDropboxClient.h"
#include "LibraryManager/Services/Sync/Dropbox/DropboxServiceOperationError.h"
#include "Platform/Dropbox/DropboxUserClient.h"

namespace ondrix {

using Case = DropboxServiceOperationError::Case;

namespace {

orvex::ErrorPointer listOperationError(Case errorCase) {
    return std::make_shared<DropboxServiceOperationError>(errorCase);
}

// Keeps the call's own error inside the wrapper, so that a caller can still ask it for details
// such as a cursor reset.
orvex::ErrorPointer listCallError(Case errorCase, platform::DropboxCallErrorPointer error) {
    return std::make_shared<DropboxServiceOperationError>(DropboxServiceOperationError::callError(errorCase, std::move(error)));
}

} // namespace

DropboxListOperation::DropboxListOperation(QString dropboxPath, bool recursive, std::optional<QString> initialCursor)
    : m_dropboxPath(std::move(dropboxPath)), m_recursive(recursive), m_initialCursor(std::move(initialCursor)) {}

DropboxListOperation::~DropboxListOperation() = default;

void DropboxListOperation::begin() {
    // From a cursor the server reports only what changed since that cursor was issued, so the
    // result is then a difference and not the whole tree.
    if (m_initialCursor)
        continueListing(*m_initialCursor);
    else
        listFolder();
}

void DropboxListOperation::listFolder() {
    const std::shared_ptr<platform::DropboxUserClient> client = authorizedDropboxClient();
    if (!client) {
        end(listOperationError(Case::missingAuthentication));
        return;
    }
    if (isCancelled()) {
        end(listOperationError(Case::cancelled));
        return;
    }
    platform::DropboxListFolderArg arg;
    arg.path = m_dropboxPath;
    arg.recursive = m_recursive;
    // The answer holds the operation until it has ended.
    const auto self = std::static_pointer_cast<DropboxListOperation>(shared_from_this());
    client->listFolder(arg, [self](std::optional<platform::DropboxListFolderResult> page,
                                   platform::DropboxCallErrorPointer error) {
        // An answer with neither error nor page is a failure too, and must not pass for an empty
        // folder.
        if (error)
            self->end(listCallError(Case::listFolderError, std::move(error)));
        else if (!page)
            self->end(listOperationError(Case::missingResult));
        else
            self->process(*page);
    });
}

void DropboxListOperation::continueListing(const QString &from) {
    const std::shared_ptr<platform::DropboxUserClient> client = authorizedDropboxClient();
    if (!client) {
        end(listOperationError(Case::missingAuthentication));
        return;
    }
    if (isCancelled()) {
        end(listOperationError(Case::cancelled));
        return;
    }
    const auto self = std::static_pointer_cast<DropboxListOperation>(shared_from_this());
    client->listFolderContinue(from, [self](std::optional<platform::DropboxListFolderResult> page,
                                            platform::DropboxCallErrorPointer error) {
        // Cancellation is tested again once the answer is in, so that a late page is neither
        // recorded nor followed by another request.
        if (error)
            self->end(listCallError(Case::listFolderContinueError, std::move(error)));
        else if (!page)
            self->end(listOperationError(Case::missingResult));
        else if (self->isCancelled())
            self->end(listOperationError(Case::cancelled));
        else
            self->process(*page);
    });
}

void DropboxListOperation::process(const platform::DropboxListFolderResult &page) {
    // Entries without a display path are left out of the listing.
    for (const platform::DropboxMetadata &entry : page.entries)
        if (entry.pathDisplay)
            m_currentSubPaths.append(*entry.pathDisplay);
    if (page.hasMore) {
        // The page's cursor leads to the page after it; the paths gathered so far stay in
        // m_currentSubPaths.
        continueListing(page.cursor);
        return;
    }
    // Both have to be set before end(), because the end block reads them.
    m_subPaths = m_currentSubPaths;
    m_finalCursor = page.cursor;
    end();
}

} // namespace ondrix
