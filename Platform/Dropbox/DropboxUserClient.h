#pragma once
#include "OndrixDropboxClientExport.h"
#include <functional>
#include <optional>
#include "Platform/Dropbox/DropboxCallError.h"
#include "Platform/Dropbox/DropboxTypes.h"

namespace platform {

/// The calls of the Dropbox API the sync service makes, on behalf of one
/// linked account. Each call returns at once and answers exactly once, on the
/// client's own callback thread (never inside the call): with a result, with
/// an error, or (a reply the client could not make sense of) with neither.
/// Paths are Dropbox paths ("/sync/…"); the client sends them as given.
class ONDRIX_DROPBOX_CLIENT_EXPORT DropboxUserClient {
public:
    template <typename Result>
    using Completion = std::function<void(std::optional<Result> result, DropboxCallErrorPointer error)>;

    virtual ~DropboxUserClient();

    /// The first page of a listing (files/list_folder).
    virtual void listFolder(const DropboxListFolderArg &arg, Completion<DropboxListFolderResult> completion) = 0;
    /// The next page after a cursor (files/list_folder/continue); a cursor
    /// the server no longer honours fails with a route error `isReset()`.
    virtual void listFolderContinue(const QString &cursor, Completion<DropboxListFolderResult> completion) = 0;
    /// Waits until the folder changes after the cursor or `timeoutSeconds`
    /// (30–480) pass (files/list_folder/longpoll; sent without the token).
    virtual void listFolderLongpoll(const QString &cursor, int timeoutSeconds,
        Completion<DropboxLongpollResult> completion) = 0;
    /// Reads one file into memory (files/download, no revision).
    virtual void download(const QString &path, Completion<DropboxDownloadResult> completion) = 0;
    /// Writes one file (files/upload, at most 150 MB).
    virtual void upload(const DropboxUploadArg &arg, const QByteArray &contents,
        Completion<DropboxMetadata> completion) = 0;
    /// Deletes a file, or a folder with everything below it (files/delete_v2).
    virtual void deleteV2(const QString &path, Completion<DropboxMetadata> completion) = 0;

protected:
    DropboxUserClient() = default;
};

} // namespace platform
