#pragma once
#include "OndrixShareKitExport.h"
#include <QByteArray>
#include <QString>
#include <optional>

namespace ondrix {

/// The title of an HTML page: its Open Graph title ("og:title") when it has
/// one, else its first <title>, with white space collapsed. Parsed with the
/// HTML parser in recovering mode and without network access, so a broken
/// or hostile page gives at most no title.
[[nodiscard]] ONDRIX_SHARE_KIT_EXPORT std::optional<QString> parseLinkTitle(const QByteArray &html, const QByteArray &charset = {});

} // namespace ondrix
