#pragma once
#include "OrvexFoundationExport.h"
#include <QString>
#include <QUrl>
#include <optional>

namespace orvex {

/// The URL as shown to users: a web link without its scheme, user name and
/// trailing slash ("example.com/a b" for "https://example.com/a%20b/"), a
/// local file as its path, a mail link as its address, any other URL as its
/// readable text.
[[nodiscard]] ORVEX_FOUNDATION_EXPORT QString uiRepresentation(const QUrl &url);

/// The type identifier of what a URL names: "public.folder" for a local
/// folder, else the type of its path's extension; none when that names no
/// known type.
[[nodiscard]] ORVEX_FOUNDATION_EXPORT std::optional<QString> utiString(const QUrl &url);

} // namespace orvex
