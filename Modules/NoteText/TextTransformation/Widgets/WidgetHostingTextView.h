#pragma once
#include "OndrixNoteTextExport.h"
#include <QMarginsF>
#include <QSet>
#include <QString>
#include <memory>
#include "Platform/Core/Range.h"

namespace platform {
class AttributedString;
} // namespace platform

namespace ondrix {

class SectionTransformer;
class TextViewWidget;
class TextViewWidgetTextAttachment;
class WidgetGlyphLayout;

/// Where the selection goes when the focus moves into a table cell.
enum class TableCellTextSelection { current, firstInsertionPosition, lastInsertionPosition, wholeText };

/// Where `moveCursor` puts the insertion point relative to a widget.
enum class RelativeCursorLocation { front, behind, above, below };

/// The note text view as the widgets over it reach it.
class ONDRIX_NOTE_TEXT_EXPORT WidgetHostingTextView {
public:
    virtual ~WidgetHostingTextView();

    virtual void setSelectedRange(platform::Range range) = 0;
    /// Read by nothing here; the host answers it from the note it shows.
    [[nodiscard]] virtual bool isShowingEditableNote() const = 0;
    virtual void widgetDidReceiveFocus() = 0;
    /// Records the listed paragraphs as edited and brings the widget
    /// character up to date, reloading the widget when asked.
    virtual void widgetDidChange(TextViewWidget &widget, const std::shared_ptr<TextViewWidgetTextAttachment> &attachment,
                                 const QSet<QString> &paragraphIdentifiers, bool reloadNeeded) = 0;
    virtual void widgetDidEndEditing(TextViewWidget &widget,
                                     const std::shared_ptr<TextViewWidgetTextAttachment> &attachment) = 0;

    /// The text the host shows, where its widget characters are.
    [[nodiscard]] virtual const platform::AttributedString &hostedText() const = 0;
    /// Makes the host first responder of its window, when it has one.
    virtual void makeFirstResponderInWindow() = 0;
    /// A new transformer for the note the host shows, which widgets use for
    /// their own text; none when the host has none of its own (a widget then
    /// uses the transformer it was made with).
    [[nodiscard]] virtual std::shared_ptr<SectionTransformer> widgetSectionTransformer() const { return nullptr; }

    /// Puts the insertion point in front of, behind, above or below the
    /// widget's character; nothing when the widget is not in the text.
    virtual void moveCursor(RelativeCursorLocation to, const TextViewWidget &widget);

    // What the widget layout manager places the widget views with.

    /// Where the host's text has its glyphs; none before the host lays out.
    [[nodiscard]] virtual WidgetGlyphLayout *widgetGlyphLayout() { return nullptr; }
    /// The margins between the view's edges and its text container.
    [[nodiscard]] virtual QMarginsF textContainerEdgeInsets() const { return {}; }
    /// Takes the widget as a view of its own ("addSubview"); the base makes
    /// this host the widget's host. A host that shows the widget on screen
    /// overrides it and calls the base.
    virtual void addWidgetView(const std::shared_ptr<TextViewWidget> &widget);
    /// Told after the widget left this host.
    virtual void removeWidgetView(TextViewWidget &widget);
};

} // namespace ondrix
