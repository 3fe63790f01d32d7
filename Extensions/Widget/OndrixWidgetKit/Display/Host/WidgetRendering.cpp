/*
 * Turns an entry into a laid-out tree and an image painted from that same tree, so links looked up
 * in the tree match the picture.
 */
#include "OndrixWidgetKit/Display/Host/WidgetRendering.h"

#include "OndrixWidgetKit/Display/Runtime/Renderer.h"

namespace ondrix::widgetui {

RenderedWidget renderEntry(const HostEntry &entry, WidgetFamily family, QSizeF size, EnvironmentValues environment,
                           qreal scale) {
    environment.family = family;
    RenderedWidget rendered;
    // An entry without a content function is laid out as a default View.
    rendered.tree = layout(entry.content ? entry.content(environment) : View(), size);
    rendered.image = renderImage(rendered.tree, size, environment, scale, widgetCornerRadius);
    return rendered;
}

} // namespace ondrix::widgetui
