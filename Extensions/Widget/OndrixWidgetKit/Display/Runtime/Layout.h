#pragma once
#include "OndrixWidgetKitExport.h"
#include <QList>
#include <QRectF>
#include <QUrl>
#include <memory>
#include <optional>
#include "OndrixWidgetKit/Display/Runtime/TextLayout.h"
#include "OndrixWidgetKit/Display/Runtime/View.h"

namespace ondrix::widgetui {

/// A view tree with every node placed: what the renderer draws and what
/// tests inspect (frames, the lines a text was broken into, images, links).
struct ONDRIX_WIDGET_KIT_EXPORT LaidOutView {
    std::shared_ptr<const ViewNode> node;
    /// In points, relative to the widget's top-left corner.
    QRectF frame;
    QList<LaidOutView> children;
    /// Texts only: the lines shown, after truncation.
    TextLines text;

    [[nodiscard]] const ViewNode &view() const { return *node; }
    /// The first node with the role, depth first; null when there is none.
    [[nodiscard]] const LaidOutView *find(const QString &role) const;
    [[nodiscard]] QList<const LaidOutView *> findAll(const QString &role) const;
    /// The text as shown: its lines joined by newlines.
    [[nodiscard]] QString shownText() const;
};

/// Lays the view out in a widget of `size` points: the view is offered the
/// whole size, takes what it needs and is centred in it. Stacks share their
/// room by layout priority first and then least flexible child first, as
/// declarative layouts do; texts give up lines where height runs short.
[[nodiscard]] ONDRIX_WIDGET_KIT_EXPORT LaidOutView layout(const View &view, QSizeF size);

/// The link a click at `point` opens: that of the innermost link under it,
/// else the widget URL set anywhere in the tree; none when there is neither.
[[nodiscard]] ONDRIX_WIDGET_KIT_EXPORT std::optional<QUrl> urlAt(const LaidOutView &root, QPointF point);

/// Every link and where it lies, outermost first.
struct ONDRIX_WIDGET_KIT_EXPORT LinkArea {
    QRectF frame;
    QUrl url;
};
[[nodiscard]] ONDRIX_WIDGET_KIT_EXPORT QList<LinkArea> linkAreas(const LaidOutView &root);

} // namespace ondrix::widgetui
