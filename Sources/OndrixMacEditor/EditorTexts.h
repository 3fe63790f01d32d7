#pragma once
#include "OndrixMacEditorExport.h"
#include <QString>

namespace ondrix {

/// The text of a localisation key from the program's tables, or the English
/// text given when no table has the key.
[[nodiscard]] ONDRIX_MAC_EDITOR_EXPORT QString localizedText(const QString &key, const QString &english);

} // namespace ondrix
