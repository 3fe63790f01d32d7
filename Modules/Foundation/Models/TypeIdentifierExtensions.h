#pragma once
#include <QString>
#include <optional>

namespace ondrix {

/// The preferred filename extension of a uniform type identifier
/// ("public.jpeg" gives "jpg"), for naming attachment blobs. This platform
/// has no system registry of type identifiers, so this is a fixed table of
/// the types the library meets: images, documents, text, archives, audio and
/// video. Type identifiers are compared without regard to letter case; one
/// the table lacks gives none.
[[nodiscard]] std::optional<QString> preferredFilenameExtension(const QString &typeIdentifier);

} // namespace ondrix
