#pragma once
#include "OndrixMacEditorExport.h"
#include <QUrl>
#include <functional>

namespace ondrix {

/// The one way the editor opens a link or a file: only what `isOpenableLink`
/// accepts reaches the desktop; anything else is refused (and logged).
/// True when the desktop took the link.
ONDRIX_MAC_EDITOR_EXPORT bool openLink(const QUrl &url);

/// Replaces what hands accepted links to the desktop (tests record them
/// instead); none restores the desktop.
ONDRIX_MAC_EDITOR_EXPORT void setDesktopLinkOpener(std::function<bool(const QUrl &)> opener);

} // namespace ondrix
