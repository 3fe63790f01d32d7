#pragma once
#include <functional>

class QWidget;

namespace ondrix {

/// Margins between two views' edges, top, left, bottom and right.
struct EdgeInsets {
    double top = 0;
    double left = 0;
    double bottom = 0;
    double right = 0;
    /// All four 0.
    static const EdgeInsets &zero();
    friend bool operator==(const EdgeInsets &, const EdgeInsets &) = default;
};

/// Asks the view to lay itself and its layout out again.
void setNeedsLayout(QWidget *view);

/// Runs the changes once, at once. Qt animates nothing implicitly, so there
/// is nothing to turn off around them.
void disableAnimations(const std::function<void()> &changes);

/// Keeps the view's edges at the margin inside the other view's (its parent)
/// or beside them (a sibling): leading + left, trailing − right, top + top,
/// bottom − bottom, kept as the other view moves or resizes.
void pinEdges(QWidget *view, QWidget *to, const EdgeInsets &margin);

} // namespace ondrix
