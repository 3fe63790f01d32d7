/*
 * Ties the views of widgets to the widget characters they stand over, and answers for geometry,
 * clicks and focus. The link is the text attachment: moveCursor goes from a view to its attachment
 * and on to the character through widgetRanges, while attachmentBounds goes from the attachment to
 * the view. A view holds its host as a raw pointer, set by addWidgetView and cleared by
 * removeFromSuperview. The base accessors for data, type and identifier stop the process, so
 * setAttributes needs a subclass that overrides setWidgetData.
 */
#include "TextTransformation/Widgets/TextViewWidget.h"
#include <QJsonArray>
#include <utility>
#include "OrvexFoundation/Core/FatalError.h"
#include "Platform/TextStyles/TextAttributeName.h"
#include "Platform/Values/AttributedString.h"
#include "TextTransformation/Widgets/WidgetData.h"
#include "TextTransformation/Widgets/WidgetGlyphLayout.h"
#include "TextTransformation/Widgets/WidgetHostingTextView.h"

namespace ondrix {

namespace {

// The type is compared exactly because toByteArray would also convert a string. Missing or wrongly
// typed data becomes empty data, so setAttributes calls the setter in every case.
QByteArray dataIn(const QVariantMap &attributes) {
    const QVariant value = attributes.value(WidgetAttributeName::widgetData);
    return value.typeId() == QMetaType::QByteArray ? value.toByteArray() : QByteArray();
}

/// The identifier of a model of the type, decoded as that model requires.
std::optional<QString> decodedIdentifier(TextViewWidgetType type, const QByteArray &data) {
    // A rule goes through its full decoder, so an identifier without a height or a colour counts
    // as no rule.
    if (type == TextViewWidgetType::horizontalRule) {
        const auto model = HorizontalRuleWidgetModel::withAttributeWidgetData(data);
        return model ? std::optional(model->widgetIdentifier()) : std::nullopt;
    }
    const auto model = modelInWidgetData(data);
    if (!model)
        return std::nullopt;
    // A table needs all four of its members to decode.
    const QJsonValue identifier = model->value(QStringLiteral("widgetIdentifier"));
    if (!identifier.isString() || !model->value(QStringLiteral("tableDimensions")).isObject() ||
        !model->value(QStringLiteral("cellLocations")).isArray() ||
        !model->value(QStringLiteral("tableCellModels")).isArray())
        return std::nullopt;
    return identifier.toString();
}

} // namespace

WidgetHostingTextView::~WidgetHostingTextView() = default;
WidgetGlyphLayout::~WidgetGlyphLayout() = default;

void WidgetHostingTextView::addWidgetView(const std::shared_ptr<TextViewWidget> &widget) {
    // The old host must be left before the new one is stored, since removeFromSuperview clears the
    // pointer and tells whichever host it held. Adding a widget again to the same host skips this,
    // so no removal is reported.
    if (WidgetHostingTextView *previous = widget->widgetHostingTextView(); previous && previous != this)
        widget->removeFromSuperview();
    widget->setWidgetHostingTextView(this);
}

void WidgetHostingTextView::removeWidgetView(TextViewWidget &) {}

void WidgetHostingTextView::moveCursor(RelativeCursorLocation to, const TextViewWidget &widget) {
    const auto attachment = widget.associatedAttachment();
    if (!attachment)
        return;
    const platform::AttributedString &text = hostedText();
    for (const TextViewWidgetAttachmentRange &entry : widgetRanges(text)) {
        if (entry.attachment != attachment)
            continue;
        // For a widget at 5 with length 1, front gives 5, behind 6, above 4 and below 7. The last
        // two step over one neighbouring character and are clamped to the text: above a widget at
        // 0 is 0, and below one that ends the text is the text's end.
        qsizetype location = entry.range.location;
        switch (to) {
        case RelativeCursorLocation::front: location = entry.range.location; break;
        case RelativeCursorLocation::behind: location = entry.range.end(); break;
        case RelativeCursorLocation::above: location = std::max<qsizetype>(0, entry.range.location - 1); break;
        case RelativeCursorLocation::below: location = std::min(text.length(), entry.range.end() + 1); break;
        }
        setSelectedRange(platform::Range(location, 0));
        makeFirstResponderInWindow();
        return;
    }
}

TextViewWidget::TextViewWidget(const QVariantMap &withAttributes) : m_attributes(withAttributes) {}

TextViewWidget::~TextViewWidget() = default;

QByteArray TextViewWidget::widgetData() const {
    orvex::fatalError(QStringLiteral("Widget data getter in Widget must be overriden in subclasses"));
}

void TextViewWidget::setWidgetData(const QByteArray &) {
    orvex::fatalError(QStringLiteral("Widget data setter in Widget must be overriden in subclasses"));
}

TextViewWidgetType TextViewWidget::type() const {
    orvex::fatalError(QStringLiteral("Must override type in subclass"));
}

QString TextViewWidget::widgetIdentifier() const {
    orvex::fatalError(QStringLiteral("Must override widgetIdentifier in subclass"));
}

void TextViewWidget::setAttributes(const QVariantMap &attributes) {
    m_attributes = attributes;
    setWidgetData(dataIn(m_attributes));
}

void TextViewWidget::removeFromSuperview() {
    // The pointer is cleared before the call, so a nested removeFromSuperview from the host does
    // nothing.
    if (WidgetHostingTextView *host = std::exchange(m_host, nullptr))
        host->removeWidgetView(*this);
}

void TextViewWidget::draw(QPainter &, const QRectF &) {}

bool TextViewWidget::stealFocusIfNeeded(SelectionTraversalDirection) {
    return false;
}

QRectF TextViewWidget::attachmentAreaInText(const QRectF &forLineFragment, const QRectF &,
                                            const std::optional<QVariantMap> &,
                                            const std::optional<QVariantMap> &) const {
    return forLineFragment;
}

const void *TextViewWidget::hitTest(QPointF point) const {
    if (!m_host)
        return nullptr;
    const QPointF local = point - m_frame.topLeft();
    // Parts are asked before the padding is ruled out, so a part that reaches into the padding can
    // still be hit.
    if (const void *part = hitTestSubviews(local))
        return part;
    // With a frame at (10, 20) and a left padding of 5, the point (12, 30) is (2, 10) locally and
    // lies left of the area, so the result is null unless a part claimed it.
    const TextViewWidgetPadding padding = paddingAroundAttachmentArea();
    const QRectF area(padding.left, padding.top, m_frame.width() - padding.left - padding.right,
                      m_frame.height() - padding.top - padding.bottom);
    return area.contains(local) ? this : nullptr;
}

bool TextViewWidget::becomeFirstResponder() {
    if (!acceptsFirstResponder())
        return false;
    if (m_host)
        m_host->widgetDidReceiveFocus();
    return true;
}

QList<TextViewWidgetAttachmentRange> widgetRanges(const platform::AttributedString &text) {
    QList<TextViewWidgetAttachmentRange> ranges;
    for (qsizetype at = 0; at < text.length();) {
        platform::Range run;
        const QVariant value = text.attribute(platform::TextAttributeName::attachment, at, &run, text.wholeRange());
        // Goes on at the end of the run, but by at least one character, so an empty run cannot
        // stall the loop.
        at = std::max(run.end(), at + 1);
        if (auto attachment = std::dynamic_pointer_cast<TextViewWidgetTextAttachment>(platform::textAttachment(value)))
            ranges.append({std::move(attachment), run});
    }
    return ranges;
}

std::optional<std::pair<TextViewWidgetType, QString>> widgetTypeAndIdentifier(const QVariantMap &fromAttributes) {
    const QVariant typeValue = fromAttributes.value(WidgetAttributeName::widgetType);
    if (typeValue.typeId() != QMetaType::QString)
        return std::nullopt;
    const auto type = fromRawValue(std::type_identity<TextViewWidgetType>(), typeValue.toString());
    if (!type)
        return std::nullopt;
    // A string identifier wins without a look at the data, so a widget whose data does not decode
    // is still named.
    const QVariant identifier = fromAttributes.value(WidgetAttributeName::widgetIdentifier);
    if (identifier.typeId() == QMetaType::QString)
        return std::pair(*type, identifier.toString());
    const QVariant data = fromAttributes.value(WidgetAttributeName::widgetData);
    if (data.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    const auto decoded = decodedIdentifier(*type, data.toByteArray());
    if (!decoded)
        return std::nullopt;
    return std::pair(*type, *decoded);
}

QRectF attachmentBounds(const TextViewWidgetTextAttachment &attachment, const platform::AttributedString *textStorage,
                        const QRectF &proposedLineFragment, QPointF glyphPosition, qsizetype characterIndex) {
    const auto view = attachment.associatedView();
    if (!textStorage || !view)
        return attachment.bounds();
    std::optional<QVariantMap> leading;
    if (characterIndex > 0)
        leading = textStorage->attributes(characterIndex - 1);
    // The last character has no successor: in a text of length 6, index 4 reads the attributes at
    // 5 and index 5 reads none.
    std::optional<QVariantMap> trailing;
    if (characterIndex < textStorage->length() - 1)
        trailing = textStorage->attributes(characterIndex + 1);
    // Moving the left edge keeps the right one: a fragment from 0 to 300 with the glyph at 40
    // leaves 40 to 300, a width of 260.
    QRectF remaining = proposedLineFragment;
    remaining.setLeft(proposedLineFragment.left() + glyphPosition.x());
    return view->attachmentAreaInText(proposedLineFragment, remaining, leading, trailing);
}

} // namespace ondrix
