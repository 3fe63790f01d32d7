#pragma once
#include <QUrl>

namespace ondrix {

/// Whether a link may be live in a note and handed to the desktop to open:
/// web pages (http, https), mail (mailto) and local files (attachments).
/// Everything else (javascript:, data:, custom handlers) stays text, since
/// the desktop would run whatever program claims the scheme.
[[nodiscard]] bool isOpenableLink(const QUrl &url);

} // namespace ondrix
