/*
 * Builds view trees out of shared, constant nodes. A factory allocates a node, fills it while it
 * is still writable and hands it to a `View`, which from then on holds it as const. Modifiers take
 * one of two paths: `modified` replaces the node with a changed copy, `wrapped` puts a new parent
 * over it. Neither writes to a node that a view already holds, so one subtree can hang under
 * several parents.
 */
#include "OndrixWidgetKit/Display/Runtime/View.h"

namespace ondrix::widgetui {

namespace {

std::shared_ptr<ViewNode> makeNode(ViewNode::Kind kind) {
    auto node = std::make_shared<ViewNode>();
    node->kind = kind;
    return node;
}

} // namespace

// Even the empty view owns a node, so `node()` and the modifiers have something to dereference.
View::View() : m_node(makeNode(ViewNode::Kind::empty)) {}

View View::vStack(HorizontalAlignment alignment, std::optional<double> spacing, const QList<View> &children) {
    auto node = makeNode(ViewNode::Kind::stack);
    node->axis = Axis::vertical;
    node->horizontalAlignment = alignment;
    node->spacing = spacing;
    // Child nodes are shared, not copied. Modifying a child view afterwards makes a new node and
    // leaves this stack as it is.
    for (const View &child : children)
        node->children.append(child.m_node);
    return View(node);
}

View View::hStack(VerticalAlignment alignment, std::optional<double> spacing, const QList<View> &children) {
    auto node = makeNode(ViewNode::Kind::stack);
    node->axis = Axis::horizontal;
    node->verticalAlignment = alignment;
    node->spacing = spacing;
    for (const View &child : children)
        node->children.append(child.m_node);
    return View(node);
}

View View::spacer(std::optional<double> minLength) {
    auto node = makeNode(ViewNode::Kind::spacer);
    node->minLength = minLength;
    return View(node);
}

View View::text(const QString &text) {
    auto node = makeNode(ViewNode::Kind::text);
    node->text = text;
    return View(node);
}

View View::image(const ViewImage &image) {
    auto node = makeNode(ViewNode::Kind::image);
    node->image = image;
    return View(node);
}

// The callback is only stored here and runs later with a size, so whatever it captures must
// outlive this call.
View View::geometryReader(std::function<View(QSizeF)> content) {
    auto node = makeNode(ViewNode::Kind::geometryReader);
    node->content = std::move(content);
    return View(node);
}

// The copy is shallow: the children stay shared with the original node. `text("a").lineLimit(1)`
// thus leaves the view it was called on without a limit.
View View::modified(const std::function<void(ViewNode &)> &change) const {
    auto copy = std::make_shared<ViewNode>(*m_node);
    change(*copy);
    return View(copy);
}

// The new node becomes the root with the old one as its only child, so the last modifier called is
// the outermost. `padding(4).background(c)` gives background > padding > text, and the colour
// covers the padding; the other order leaves the padding uncoloured.
View View::wrapped(ViewNode::Kind kind, const std::function<void(ViewNode &)> &setUp) const {
    auto node = makeNode(kind);
    node->children.append(m_node);
    setUp(*node);
    return View(node);
}

View View::font(const FontSpec &font) const {
    return modified([&](ViewNode &n) { n.font = font; });
}
// Changes the weight alone, while `font` replaces the whole spec, so it has to follow `font`:
// called before it, the weight is lost.
View View::fontWeight(FontWeight weight) const {
    return modified([&](ViewNode &n) { n.font.weight = weight; });
}
View View::foregroundColor(const ViewColor &color) const {
    return modified([&](ViewNode &n) { n.foreground = color; });
}
View View::lineLimit(int lines) const {
    return modified([&](ViewNode &n) { n.lineLimit = lines; });
}
View View::truncationMode(TruncationMode mode) const {
    return modified([&](ViewNode &n) { n.truncation = mode; });
}
View View::multilineTextAlignment(TextAlignment alignment) const {
    return modified([&](ViewNode &n) { n.textAlignment = alignment; });
}
View View::resizable() const {
    return modified([](ViewNode &n) { n.resizable = true; });
}
View View::aspectRatioFit() const {
    return modified([](ViewNode &n) { n.aspectFit = true; });
}
View View::layoutPriority(double priority) const {
    return modified([&](ViewNode &n) { n.layoutPriority = priority; });
}
// Names the current root node: called after `frame`, it labels the frame and not the text or image
// inside.
View View::role(const QString &role) const {
    return modified([&](ViewNode &n) { n.role = role; });
}

View View::frame(std::optional<double> width, std::optional<double> height, Alignment alignment) const {
    return wrapped(ViewNode::Kind::frame, [&](ViewNode &n) {
        n.width = width;
        n.height = height;
        n.alignment = alignment;
    });
}
// Leaves `width` and `height` unset; the two flags alone ask for the filling.
View View::frameFilling(Alignment alignment) const {
    return wrapped(ViewNode::Kind::frame, [&](ViewNode &n) {
        n.maxWidthInfinite = true;
        n.maxHeightInfinite = true;
        n.alignment = alignment;
    });
}
View View::padding(double length) const {
    return padding(QMarginsF(length, length, length, length));
}
View View::padding(const QMarginsF &insets) const {
    return wrapped(ViewNode::Kind::padding, [&](ViewNode &n) { n.insets = insets; });
}
View View::padding() const {
    return padding(standardPadding);
}
View View::background(const ViewColor &color) const {
    return wrapped(ViewNode::Kind::background, [&](ViewNode &n) { n.color = color; });
}
View View::offset(double x, double y) const {
    return wrapped(ViewNode::Kind::offset, [&](ViewNode &n) { n.offset = QPointF(x, y); });
}
View View::link(const QUrl &url) const {
    return wrapped(ViewNode::Kind::link, [&](ViewNode &n) { n.url = url; });
}
View View::widgetURL(const QUrl &url) const {
    return wrapped(ViewNode::Kind::widgetURL, [&](ViewNode &n) { n.url = url; });
}

} // namespace ondrix::widgetui
