#pragma once
#include "OndrixDropboxClientExport.h"
#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace platform {

/// One entry of a Dropbox listing or the metadata of a written or read file.
/// A listing reports files, folders and (when asked) deleted entries; the
/// display path keeps the user's case, the lower-cased path is Dropbox's key.
struct ONDRIX_DROPBOX_CLIENT_EXPORT DropboxMetadata {
    enum class Tag { file, folder, deleted };

    Tag tag = Tag::file;
    QString name;
    std::optional<QString> pathDisplay;
    std::optional<QString> pathLower;
    /// Files only.
    QString identifier;
    QString rev;
    qint64 size = 0;
    /// Dropbox's content hash of the file's bytes (see dropboxContentHash),
    /// when the answer carries one.
    std::optional<QString> contentHash = std::nullopt;

    friend bool operator==(const DropboxMetadata &, const DropboxMetadata &) = default;
};

/// What a recursive folder listing asks for; the defaults are what the sync
/// service always sends.
struct ONDRIX_DROPBOX_CLIENT_EXPORT DropboxListFolderArg {
    QString path;
    bool recursive = true;
    bool includeMediaInfo = false;
    bool includeDeleted = false;
    bool includeHasExplicitSharedMembers = false;
    bool includeMountedFolders = true;
    bool includeNonDownloadableFiles = true;
};

/// One page of a listing: continue from `cursor` while `hasMore`.
struct ONDRIX_DROPBOX_CLIENT_EXPORT DropboxListFolderResult {
    QList<DropboxMetadata> entries;
    QString cursor;
    bool hasMore = false;
};

/// The answer of a long-poll: whether the folder changed after the cursor,
/// and how many seconds the server asks to wait before the next poll.
struct ONDRIX_DROPBOX_CLIENT_EXPORT DropboxLongpollResult {
    bool changes = false;
    std::optional<int> backoff;
};

/// A downloaded file: its metadata and its bytes, read into memory.
struct ONDRIX_DROPBOX_CLIENT_EXPORT DropboxDownloadResult {
    DropboxMetadata metadata;
    QByteArray contents;
};

/// How an upload writes its file. The sync service always overwrites, never
/// renames, sets no modification time and mutes the user's notification.
struct ONDRIX_DROPBOX_CLIENT_EXPORT DropboxUploadArg {
    enum class WriteMode { add, overwrite };

    QString path;
    WriteMode mode = WriteMode::overwrite;
    bool autorename = false;
    bool mute = true;
    bool strictConflict = false;
};

} // namespace platform
