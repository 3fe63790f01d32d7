#pragma once
#include "OndrixNoteTextExport.h"
#include <QHash>
#include <QRectF>
#include <QString>
#include <QVariantMap>
#include <memory>
#include <optional>

namespace platform {
class AttributedString;
} // namespace platform

namespace ondrix {

class TextViewWidget;
class WidgetHostingTextView;

/// Keeps one widget view per widget identifier over a hosting text view:
/// makes the views of new widget characters, passes changed widget data to
/// live ones, removes the views of vanished identifiers and places each view
/// over its character's glyph. A widget keeps its view for as long as its
/// identifier stays in the text. Main thread only.
///
/// The host owns the manager; the manager holds the host weakly, so every
/// operation first checks that the host still exists.
class ONDRIX_NOTE_TEXT_EXPORT TextViewWidgetLayoutManager {
public:
    /// Brings the widgets up to date and lays them out at once.
    explicit TextViewWidgetLayoutManager(const std::weak_ptr<WidgetHostingTextView> &widgetTextView);
    TextViewWidgetLayoutManager(const TextViewWidgetLayoutManager &) = delete;
    TextViewWidgetLayoutManager &operator=(const TextViewWidgetLayoutManager &) = delete;
    virtual ~TextViewWidgetLayoutManager();

    [[nodiscard]] std::shared_ptr<WidgetHostingTextView> hostingTextView() const { return m_hostingTextView.lock(); }
    void setHostingTextView(const std::weak_ptr<WidgetHostingTextView> &hostingTextView) {
        m_hostingTextView = hostingTextView;
    }
    [[nodiscard]] const QHash<QString, std::shared_ptr<TextViewWidget>> &widgetsByIdentifier() const {
        return m_widgetsByIdentifier;
    }

    [[nodiscard]] virtual std::shared_ptr<TextViewWidget> widget(const QString &withIdentifier) const;
    /// Makes, refreshes and removes views to match the text; lays nothing out.
    virtual void updateWidgets();
    virtual void removeWidgets();
    /// Places every live widget over its character; a widget whose character
    /// has no frame keeps its frame and visibility.
    virtual void layoutWidgets();
    /// The attachment glyph's rectangle in the text container, standing on
    /// the baseline; none while the character is not laid out or has no
    /// size; the zero rectangle without a host.
    [[nodiscard]] virtual std::optional<QRectF> frameForWidget(qsizetype atCharacterIndex) const;

    /// A fresh view, placed nowhere, for the widget character at a location
    /// of the text: a horizontal rule, or a table made by the shared table
    /// widget factory; none outside the text, for a character without a
    /// known widget type, or for a table while no factory is registered.
    /// Callers learn the widget's identifier or data from it.
    [[nodiscard]] static std::shared_ptr<TextViewWidget> widgetAt(const platform::AttributedString &text,
                                                                  qsizetype location);

private:
    [[nodiscard]] static std::shared_ptr<TextViewWidget> makeWidget(const QVariantMap &attributes, bool isTable);

    std::weak_ptr<WidgetHostingTextView> m_hostingTextView;
    QHash<QString, std::shared_ptr<TextViewWidget>> m_widgetsByIdentifier;
};

} // namespace ondrix
