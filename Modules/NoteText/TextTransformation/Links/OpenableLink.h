#pragma once
#include "OndrixNoteTextExport.h"
#include <QString>
#include <QUrl>

namespace ondrix {

/// The one rule for every link that enters a note, whatever the road (paste,
/// import, typed Markdown, automation, shared items): a link whose scheme
/// runs a script or carries a whole document (javascript:, vbscript:,
/// data:) never becomes a live link; its words stay as text. The scheme is
/// read as a browser would: in any case, after leading spaces and control
/// characters, and with tabs and line breaks inside it dropped.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT bool isLinkAllowedInNote(const QString &urlString);

/// Whether a link may be handed to the desktop to open: web pages (http,
/// https), mail (mailto) and local files (attachments). Everything else
/// (javascript:, data:, custom handlers) stays text, since the desktop would
/// run whatever program claims the scheme. Every openable link is also
/// allowed in a note.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT bool isOpenableLink(const QUrl &url);

} // namespace ondrix
