#pragma once
#include "OndrixMacEditorExport.h"

class QByteArray;
class QPainterPath;
class QWidget;

namespace ondrix {

/// Whether the desktop composites windows. Without a compositor (a bare X
/// server, a plain X11 window manager) a translucent top-level window shows
/// black wherever it is transparent, so such windows fall back to a shape
/// mask.
class ONDRIX_MAC_EDITOR_EXPORT CompositingManager {
public:
    CompositingManager() = delete;

    /// True off X11 (Wayland and the offscreen platform always blend); on
    /// X11 whether a client owns the compositing manager selection
    /// "_NET_WM_CM_S<screen>". Asks the X server each time, since a
    /// compositor can start or stop while the program runs.
    [[nodiscard]] static bool isRunning();

    /// The name of the compositing manager selection for the screen this
    /// program's display names ("host:0.1" → "_NET_WM_CM_S1").
    [[nodiscard]] static QByteArray selectionName();

    /// Cuts a translucent panel to `outline` when nothing composites (the
    /// outline with its one-pixel border, filled without smoothing: a pixel
    /// is the panel's or the desktop's, never a black half); clears the cut
    /// when something does.
    static void shapeToOutline(QWidget &panel, const QPainterPath &outline, bool composited);
};

} // namespace ondrix
