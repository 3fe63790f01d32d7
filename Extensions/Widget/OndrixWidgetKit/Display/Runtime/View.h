#pragma once
#include "OndrixWidgetKitExport.h"
#include <QImage>
#include <QList>
#include <QMarginsF>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include "OndrixWidgetKit/Display/Runtime/ViewStyle.h"

namespace ondrix::widgetui {

class View;

/// A picture a view shows: its name (what tests and reports look at), its
/// natural size in points and how to draw it at a size and pixel scale.
/// A template image (a symbol) takes the foreground colour of its view.
struct ONDRIX_WIDGET_KIT_EXPORT ViewImage {
    QString name;
    QSizeF size;
    std::function<QImage(QSizeF size, qreal scale)> draw;
    bool isTemplate = false;
    /// The colour already laid over the picture, when it was tinted.
    std::optional<QColor> tint;
};

/// One node of a view tree. Modifiers wrap the node they modify (so their
/// order matters, as it does for frames, paddings and backgrounds), except
/// the text and image attributes and the layout priority, which belong to
/// the node itself.
struct ONDRIX_WIDGET_KIT_EXPORT ViewNode {
    enum class Kind { empty, stack, spacer, text, image, geometryReader, frame, padding, background, offset, link, widgetURL };

    Kind kind = Kind::empty;
    /// A name for tests and reports ("noteTitle"); empty for anonymous nodes.
    QString role;
    std::optional<double> layoutPriority;

    // stack
    Axis axis = Axis::vertical;
    HorizontalAlignment horizontalAlignment = HorizontalAlignment::center;
    VerticalAlignment verticalAlignment = VerticalAlignment::center;
    std::optional<double> spacing;  ///< none: the standard spacing
    QList<std::shared_ptr<const ViewNode>> children;  ///< one for a modifier

    // spacer
    std::optional<double> minLength;  ///< none: the standard spacing

    // text
    QString text;
    FontSpec font;
    std::optional<ViewColor> foreground;  ///< text and template images; none: primary
    std::optional<int> lineLimit;
    TruncationMode truncation = TruncationMode::tail;
    TextAlignment textAlignment = TextAlignment::leading;

    // image
    ViewImage image;
    bool resizable = false;
    bool aspectFit = false;

    // frame
    std::optional<double> width;
    std::optional<double> height;
    bool maxWidthInfinite = false;
    bool maxHeightInfinite = false;
    Alignment alignment;

    // padding, background, offset, link, widget URL, geometry reader
    QMarginsF insets;
    ViewColor color;
    QPointF offset;
    QUrl url;
    std::function<View(QSizeF)> content;
};

/// A view: an immutable tree of nodes, built with the factories and
/// modifiers below, mirroring a small declarative view framework.
class ONDRIX_WIDGET_KIT_EXPORT View {
public:
    /// The empty view (takes no room).
    View();

    static View vStack(HorizontalAlignment alignment, std::optional<double> spacing, const QList<View> &children);
    static View hStack(VerticalAlignment alignment, std::optional<double> spacing, const QList<View> &children);
    static View spacer(std::optional<double> minLength = std::nullopt);
    static View text(const QString &text);
    static View image(const ViewImage &image);
    /// A view that fills what it is offered and builds its content for that size.
    static View geometryReader(std::function<View(QSizeF)> content);

    // Text and image attributes; only meaningful on such nodes.
    [[nodiscard]] View font(const FontSpec &font) const;
    [[nodiscard]] View fontWeight(FontWeight weight) const;
    [[nodiscard]] View foregroundColor(const ViewColor &color) const;
    [[nodiscard]] View lineLimit(int lines) const;
    [[nodiscard]] View truncationMode(TruncationMode mode) const;
    [[nodiscard]] View multilineTextAlignment(TextAlignment alignment) const;
    /// Scales to the size offered instead of keeping the natural size.
    [[nodiscard]] View resizable() const;
    /// With `resizable`: keeps the picture's aspect ratio inside the offer.
    [[nodiscard]] View aspectRatioFit() const;

    [[nodiscard]] View layoutPriority(double priority) const;
    [[nodiscard]] View role(const QString &role) const;

    // Wrapping modifiers.
    [[nodiscard]] View frame(std::optional<double> width, std::optional<double> height,
                             Alignment alignment = Alignment::center()) const;
    /// Fills the offered width and height (a maximum of infinity on both).
    [[nodiscard]] View frameFilling(Alignment alignment = Alignment::center()) const;
    [[nodiscard]] View padding(double length) const;
    [[nodiscard]] View padding(const QMarginsF &insets) const;
    /// The standard padding on every edge.
    [[nodiscard]] View padding() const;
    [[nodiscard]] View background(const ViewColor &color) const;
    [[nodiscard]] View offset(double x, double y) const;
    /// A click inside opens the URL (the innermost link wins).
    [[nodiscard]] View link(const QUrl &url) const;
    /// The URL a click opens where no link is.
    [[nodiscard]] View widgetURL(const QUrl &url) const;

    [[nodiscard]] const ViewNode &node() const { return *m_node; }
    [[nodiscard]] std::shared_ptr<const ViewNode> nodePointer() const { return m_node; }

    /// The spacing stacks and spacers use when none is given.
    static constexpr double standardSpacing = 8.0;
    /// The padding `padding()` adds.
    static constexpr double standardPadding = 16.0;

private:
    explicit View(std::shared_ptr<const ViewNode> node) : m_node(std::move(node)) {}
    [[nodiscard]] View modified(const std::function<void(ViewNode &)> &change) const;
    [[nodiscard]] View wrapped(ViewNode::Kind kind, const std::function<void(ViewNode &)> &setUp) const;

    std::shared_ptr<const ViewNode> m_node;
};

} // namespace ondrix::widgetui
