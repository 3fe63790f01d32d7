#pragma once
#include "OndrixNoteTextExport.h"
#include <QByteArray>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QVariantMap>
#include <memory>
#include <optional>
#include <utility>
#include "Platform/Core/Range.h"
#include "TextTransformation/Widgets/TextViewWidgetModel.h"

class QPainter;

namespace ondrix {

class WidgetHostingTextView;

/// Margins around the area of a widget that takes part in the text; clicks
/// in them fall through to the text view.
struct ONDRIX_NOTE_TEXT_EXPORT TextViewWidgetPadding {
    qreal left = 0;
    qreal right = 0;
    qreal top = 0;
    qreal bottom = 0;
    friend bool operator==(const TextViewWidgetPadding &, const TextViewWidgetPadding &) = default;
};

/// The base of the views shown over a widget character of note text (a
/// table, a horizontal rule). Geometry is in the host's coordinates. The
/// layout manager owns the views, the text the attachments; each holds the
/// other weakly. A widget never edits the note text itself: it asks its host.
class ONDRIX_NOTE_TEXT_EXPORT TextViewWidget : public std::enable_shared_from_this<TextViewWidget> {
public:
    enum class SelectionTraversalDirection { forward, backward };

    /// Takes the attributes of its character; the frame is a placeholder
    /// until the layout manager places the view.
    explicit TextViewWidget(const QVariantMap &withAttributes = {});
    TextViewWidget(const TextViewWidget &) = delete;
    TextViewWidget &operator=(const TextViewWidget &) = delete;
    virtual ~TextViewWidget();

    /// The encoded model; the base stops the process.
    [[nodiscard]] virtual QByteArray widgetData() const;
    virtual void setWidgetData(const QByteArray &widgetData);
    [[nodiscard]] virtual TextViewWidgetType type() const;
    [[nodiscard]] virtual QString widgetIdentifier() const;

    [[nodiscard]] const QVariantMap &attributes() const { return m_attributes; }
    /// Re-applies the widget data the attributes carry (empty data without).
    void setAttributes(const QVariantMap &attributes);
    [[nodiscard]] std::shared_ptr<TextViewWidgetTextAttachment> associatedAttachment() const {
        return m_associatedAttachment.lock();
    }
    void setAssociatedAttachment(const std::weak_ptr<TextViewWidgetTextAttachment> &attachment) {
        m_associatedAttachment = attachment;
    }

    /// The host it is placed in ("superview"), if any.
    [[nodiscard]] WidgetHostingTextView *widgetHostingTextView() const { return m_host; }
    void setWidgetHostingTextView(WidgetHostingTextView *host) { m_host = host; }
    [[nodiscard]] QRectF frame() const { return m_frame; }
    void setFrame(const QRectF &frame) { m_frame = frame; }
    /// The frame's own area: origin (0, 0), the frame's size.
    [[nodiscard]] QRectF bounds() const { return QRectF(QPointF(0, 0), m_frame.size()); }
    [[nodiscard]] bool isHidden() const { return m_hidden; }
    void setHidden(bool hidden) { m_hidden = hidden; }
    /// Set when the view must be painted again; the platform view clears it
    /// once it has painted.
    [[nodiscard]] bool needsDisplay() const { return m_needsDisplay; }
    void setNeedsDisplay(bool needsDisplay) {
        m_needsDisplay = needsDisplay;
        if (needsDisplay)
            needsDisplayWasSet();
    }
    void setNativeViewNeedsDisplay() { setNeedsDisplay(true); }
    /// Takes the view out of its host, which is told through `removeWidgetView`.
    void removeFromSuperview();
    /// Paints the view in its own coordinates (see `bounds()`); nothing in the base.
    virtual void draw(QPainter &painter, const QRectF &dirtyRect);

    /// Whether the widget took the keyboard focus as the selection crosses it.
    virtual bool stealFocusIfNeeded(SelectionTraversalDirection whenSelectionTraverses);
    /// The room the widget takes in a line; the base takes the proposed fragment.
    [[nodiscard]] virtual QRectF attachmentAreaInText(const QRectF &forLineFragment, const QRectF &remainingLineFragment,
                                                      const std::optional<QVariantMap> &leadingAttributes,
                                                      const std::optional<QVariantMap> &trailingAttributes) const;
    [[nodiscard]] virtual TextViewWidgetPadding paddingAroundAttachmentArea() const { return {}; }

    /// The widget or one of its parts at a point in the host's coordinates;
    /// null for the padding and outside. Parts answer `hitTestSubviews`.
    [[nodiscard]] const void *hitTest(QPointF point) const;
    /// Takes the focus when the platform lets it and tells the host.
    bool becomeFirstResponder();

protected:
    /// Told whenever the view is marked for painting; a platform view that
    /// paints on its own schedule asks for a paint here. Nothing by default.
    virtual void needsDisplayWasSet() {}
    /// A part of the widget at a point in its own coordinates; none by default.
    [[nodiscard]] virtual const void *hitTestSubviews(QPointF) const { return nullptr; }
    /// Whether the platform lets the widget take the focus.
    [[nodiscard]] virtual bool acceptsFirstResponder() const { return true; }

private:
    QVariantMap m_attributes;
    std::weak_ptr<TextViewWidgetTextAttachment> m_associatedAttachment;
    WidgetHostingTextView *m_host = nullptr;
    QRectF m_frame{0, 0, 200, 200};
    bool m_hidden = false;
    bool m_needsDisplay = false;
};

/// A widget attachment and the range of its character.
struct ONDRIX_NOTE_TEXT_EXPORT TextViewWidgetAttachmentRange {
    std::shared_ptr<TextViewWidgetTextAttachment> attachment;
    platform::Range range;
};

/// Every widget character of a text, in text order.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT QList<TextViewWidgetAttachmentRange> widgetRanges(const platform::AttributedString &text);
/// The type and identifier a widget character's attributes name: the
/// identifier attribute first, else the identifier inside the widget data.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT std::optional<std::pair<TextViewWidgetType, QString>>
ONDRIX_NOTE_TEXT_EXPORT widgetTypeAndIdentifier(const QVariantMap &fromAttributes);
/// The rectangle the text system gives a widget character: the view's
/// answer, or the attachment's own bounds when there is no view or text.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT QRectF attachmentBounds(const TextViewWidgetTextAttachment &attachment,
                                      const platform::AttributedString *textStorage, const QRectF &proposedLineFragment,
                                      QPointF glyphPosition, qsizetype characterIndex);

} // namespace ondrix
