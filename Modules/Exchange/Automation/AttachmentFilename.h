#pragma once
#include "OndrixExchangeExport.h"
#include <QString>
#include <optional>

namespace ondrix {

/// The name an attachment from an automation URL may be written under inside
/// a folder of ours: the last path component of the given name ("/" and "\"
/// both separate). None for a name that leaves nothing usable: empty, ".",
/// "..", or holding a NUL. The name comes from any program or web page, so it
/// must never reach a path as it stands.
[[nodiscard]] ONDRIX_EXCHANGE_EXPORT std::optional<QString> safeAttachmentFilename(const QString &filename);

} // namespace ondrix
