/*
 * Keeps one live view per widget identifier in step with the widget characters of the hosted text,
 * and places those views over their glyphs. updateWidgets reconciles the map with the text: it
 * reuses, creates and drops views and ties them to their attachments. layoutWidgets then positions
 * the views already in the map, so it has to run second. The host is held weakly, and both steps
 * do nothing once it is gone.
 */
#include "Editing/WidgetLayout/TextViewWidgetLayoutManager.h"

#include <QSet>
#include "OrvexFoundation/Logging/Logger.h"
#include "Platform/Values/AttributedString.h"
#include "Tables/Views/TableWidget.h"
#include "Tables/TableWidgetFactory.h"
#include "TextTransformation/Widgets/HorizontalRuleWidget.h"
#include "TextTransformation/Widgets/TextViewWidget.h"
#include "TextTransformation/Widgets/WidgetGlyphLayout.h"
#include "TextTransformation/Widgets/WidgetHostingTextView.h"

namespace ondrix {

namespace {

/// Attributes that agree in the widget's type and data leave a live widget
/// alone; a value missing on either side counts as a difference.
bool layoutManagerAttributesDiffer(const QVariantMap &a, const QVariantMap &b) {
    // A wrong type counts as a difference too. Two sides that both lack the data therefore differ,
    // and the live widget is given its attributes again on each update.
    const auto differ = [&](const QString &key, QMetaType::Type type) {
        const QVariant left = a.value(key);
        const QVariant right = b.value(key);
        if (left.typeId() != type || right.typeId() != type)
            return true;
        return left != right;
    };
    return differ(WidgetAttributeName::widgetType, QMetaType::QString) ||
           differ(WidgetAttributeName::widgetData, QMetaType::QByteArray);
}

} // namespace

TextViewWidgetLayoutManager::TextViewWidgetLayoutManager(const std::weak_ptr<WidgetHostingTextView> &widgetTextView)
    : m_hostingTextView(widgetTextView) {
    updateWidgets();
    layoutWidgets();
}

TextViewWidgetLayoutManager::~TextViewWidgetLayoutManager() = default;

std::shared_ptr<TextViewWidget> TextViewWidgetLayoutManager::widget(const QString &withIdentifier) const {
    // An unknown identifier gives a null pointer, as value() returns a default-constructed entry.
    return m_widgetsByIdentifier.value(withIdentifier);
}

// Builds a new widget from the character's attributes and adds it neither to the map nor to a
// view. The result is null for a location outside the text, a missing or unknown type, or a table
// with no factory registered.
std::shared_ptr<TextViewWidget> TextViewWidgetLayoutManager::widgetAt(const platform::AttributedString &text,
                                                                      qsizetype location) {
    if (location < 0 || location >= text.length())
        return nullptr;
    const QVariantMap attributes = text.attributes(location);
    const QVariant type = attributes.value(WidgetAttributeName::widgetType);
    if (type.typeId() != QMetaType::QString)
        return nullptr;
    const std::optional<TextViewWidgetType> widgetType = fromRawValue(std::type_identity<TextViewWidgetType>(), type.toString());
    if (!widgetType)
        return nullptr;
    return makeWidget(attributes, *widgetType == TextViewWidgetType::table);
}

std::shared_ptr<TextViewWidget> TextViewWidgetLayoutManager::makeWidget(const QVariantMap &attributes, bool isTable) {
    if (!isTable)
        return std::make_shared<HorizontalRuleWidget>(attributes);
    // The platform layer registers its factory at start-up; a host without
    // one (a test, a new tool) leaves its tables as plain characters.
    const std::shared_ptr<TableWidgetFactory> factory = TableWidgetFactory::shared();
    if (!factory) {
        orvex::Log().error([] { return QStringLiteral("No table widget factory is registered: a table is not shown"); });
        return nullptr;
    }
    return factory->makeWidget(attributes);
}

// Matches text and views by identifier, so a widget whose character moved keeps its live view and
// the state in it. Two characters with the same identifier share one view, and the later one's
// attachment ends up associated with it.
void TextViewWidgetLayoutManager::updateWidgets() {
    const std::shared_ptr<WidgetHostingTextView> host = hostingTextView();
    if (!host)
        return;
    const platform::AttributedString &text = host->hostedText();
    QSet<QString> seen;
    bool changed = false;
    for (const TextViewWidgetAttachmentRange &entry : widgetRanges(text)) {
        const QVariantMap attributes = text.attributes(entry.range.location);
        const auto typeAndIdentifier = widgetTypeAndIdentifier(attributes);
        if (!typeAndIdentifier)
            continue;
        const QString &identifier = typeAndIdentifier->second;
        // Recorded before the view is looked up, so the sweep below removes just the views whose
        // identifier no longer occurs in the text.
        seen.insert(identifier);
        std::shared_ptr<TextViewWidget> live = m_widgetsByIdentifier.value(identifier);
        if (live) {
            // Unchanged attributes are not set again, so an edit elsewhere in the text leaves the
            // live widget alone.
            if (layoutManagerAttributesDiffer(live->attributes(), attributes))
                live->setAttributes(attributes);
        } else {
            live = makeWidget(attributes, typeAndIdentifier->first == TextViewWidgetType::table);
            if (!live)
                continue;
            // The map entry is what makes later updates find this view; without it each update
            // would add another one to the host.
            host->addWidgetView(live);
            m_widgetsByIdentifier.insert(identifier, live);
            changed = true;
        }
        live->setAssociatedAttachment(entry.attachment);
        // A character that only now meets its view (a new one, or one the
        // text was rebuilt with) was sized without it: it is laid out again.
        if (entry.attachment->associatedView() != live) {
            entry.attachment->setAssociatedView(live);
            changed = true;
        }
    }
    // erase returns the next entry, so the iterator is advanced by hand only for entries that
    // stay. The view is detached from its parent first, because the map may hold the last
    // reference to it.
    for (auto it = m_widgetsByIdentifier.begin(); it != m_widgetsByIdentifier.end();) {
        if (seen.contains(it.key())) {
            ++it;
            continue;
        }
        it.value()->removeFromSuperview();
        it = m_widgetsByIdentifier.erase(it);
        changed = true;
    }
    // New, newly associated or removed views can change glyph sizes, so the glyph layout is
    // brought up to date before frames are read. New attributes on an existing view do not trigger
    // this by themselves.
    if (changed)
        if (WidgetGlyphLayout *layout = host->widgetGlyphLayout())
            layout->ensureLayout();
}

// Clears the map as well, so a later updateWidgets builds new views and associates them with the
// attachments again.
void TextViewWidgetLayoutManager::removeWidgets() {
    for (const std::shared_ptr<TextViewWidget> &widget : std::as_const(m_widgetsByIdentifier))
        widget->removeFromSuperview();
    m_widgetsByIdentifier.clear();
}

// Gives the widget's box in the coordinates of the glyph layout, before the container's insets and
// the widget's padding. No value means that the glyph cannot be placed now; a missing host gives
// an empty rectangle instead.
std::optional<QRectF> TextViewWidgetLayoutManager::frameForWidget(qsizetype atCharacterIndex) const {
    const std::shared_ptr<WidgetHostingTextView> host = hostingTextView();
    if (!host)
        return QRectF();
    const WidgetGlyphLayout *layout = host->widgetGlyphLayout();
    if (!layout)
        return std::nullopt;
    const platform::Range glyphs = layout->glyphRange(platform::Range(atCharacterIndex, 1));
    // The character must map to exactly one glyph, since the size and location are read for that
    // glyph alone.
    if (glyphs.isNotFound() || glyphs.length != 1)
        return std::nullopt;
    const QSizeF size = layout->attachmentSize(glyphs.location);
    // Written as a negated test so that a NaN size is refused along with zero and negative ones.
    if (!(size.width() > 0 && size.height() > 0))
        return std::nullopt;
    const QRectF fragment = layout->lineFragmentRect(glyphs.location);
    if (!(fragment.width() > 0 && fragment.height() > 0))
        return std::nullopt;
    // The glyph's location is on the baseline: the widget stands on it.
    const QPointF location = layout->location(glyphs.location);
    // With a line fragment at (10, 100), a glyph location of (5, 30) and a size of 200 by 20, the
    // box starts at (15, 110). Its bottom is then at 130, on the baseline.
    return QRectF(fragment.left() + location.x(), fragment.top() + location.y() - size.height(), size.width(),
                  size.height());
}

void TextViewWidgetLayoutManager::layoutWidgets() {
    const std::shared_ptr<WidgetHostingTextView> host = hostingTextView();
    if (!host)
        return;
    const platform::AttributedString &text = host->hostedText();
    for (const TextViewWidgetAttachmentRange &entry : widgetRanges(text)) {
        const auto typeAndIdentifier = widgetTypeAndIdentifier(text.attributes(entry.range.location));
        if (!typeAndIdentifier)
            continue;
        const std::shared_ptr<TextViewWidget> live = m_widgetsByIdentifier.value(typeAndIdentifier->second);
        // A table that could not be created has a character in the text but no view, so it is
        // passed over.
        if (!live)
            continue;
        const std::optional<QRectF> glyphFrame = frameForWidget(entry.range.location);
        // A view whose glyph cannot be placed keeps its present frame and visibility.
        if (!glyphFrame)
            continue;
        // Read before the view is shown, because the repaint decision below needs the earlier
        // state.
        const bool wasHidden = live->isHidden();
        live->setHidden(false);
        const QMarginsF insets = host->textContainerEdgeInsets();
        const TextViewWidgetPadding padding = live->paddingAroundAttachmentArea();
        const QRectF frame = glyphFrame->translated(insets.left(), insets.top());
        // The padding grows the box outward on all four sides. A glyph box at (15, 110) of 200 by
        // 20 with insets of 8 moves to (23, 118); padding of 4 per side then gives (19, 114) and
        // 208 by 28.
        const QRectF placed(frame.x() - padding.left, frame.y() - padding.top,
                            frame.width() + padding.left + padding.right,
                            frame.height() + padding.top + padding.bottom);
        // A view shown where it already stood draws what it drew: an edit of
        // the text that leaves it in place does not paint it (and a table's
        // every cell over it) again. A widget whose own drawing changes asks
        // for a paint itself.
        if (wasHidden || live->frame() != placed) {
            live->setFrame(placed);
            live->setNativeViewNeedsDisplay();
        }
    }
}

} // namespace ondrix
