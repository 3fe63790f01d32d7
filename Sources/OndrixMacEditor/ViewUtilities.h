#pragma once
#include "OndrixMacEditorExport.h"
#include <functional>

class QWidget;

namespace ondrix {

/// Margins between two views' edges, top, left, bottom and right.
struct ONDRIX_MAC_EDITOR_EXPORT EdgeInsets {
    double top = 0;
    double left = 0;
    double bottom = 0;
    double right = 0;
    /// All four 0.
    static const EdgeInsets &zero();
    friend bool operator==(const EdgeInsets &, const EdgeInsets &) = default;
};

/// Asks the view to lay itself and its layout out again.
ONDRIX_MAC_EDITOR_EXPORT void setNeedsLayout(QWidget *view);

/// Runs the changes once, at once. Qt animates nothing implicitly, so there
/// is nothing to turn off around them.
ONDRIX_MAC_EDITOR_EXPORT void disableAnimations(const std::function<void()> &changes);

/// Keeps the view's edges at the margin inside the other view's (its parent)
/// or beside them (a sibling): leading + left, trailing − right, top + top,
/// bottom − bottom, kept as the other view moves or resizes.
ONDRIX_MAC_EDITOR_EXPORT void pinEdges(QWidget *view, QWidget *to, const EdgeInsets &margin);

} // namespace ondrix
