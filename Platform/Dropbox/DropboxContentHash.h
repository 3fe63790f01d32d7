#pragma once
#include "OndrixDropboxClientExport.h"
#include <QByteArray>
#include <QString>

namespace platform {

/// Dropbox's published content hash of a file's bytes: the SHA-256 of the
/// concatenated SHA-256 digests of each 4 MiB block, as 64 lower-case hex
/// digits. Files' metadata carries it as "content_hash".
[[nodiscard]] ONDRIX_DROPBOX_CLIENT_EXPORT QString dropboxContentHash(const QByteArray &bytes);

} // namespace platform
