#pragma once
// Table views without a window system: every view keeps its state in
// fields, focus is bookkeeping in a shared window, text is laid out with
// fixed metrics (8 × 20 points a character), and drawing is recorded.
#include <QList>
#include <functional>
#include <memory>
#include "Platform/Values/AttributedString.h"
#include "Tables/Views/TableCellTextView.h"
#include "Tables/Views/TableDrawingContext.h"
#include "Tables/Views/TableGrid.h"
#include "Tables/Views/TableGridCell.h"
#include "Tables/Views/TableWidget.h"
#include "Tables/TableWidgetFactory.h"
#include "Editing/FixedMetricTextLayout.h"
#include "TextTransformation/Sections/SectionTransformer.h"
#include "TextTransformation/StyleSheets/GenericSectionStyleSheet.h"
#include "TextTransformation/Widgets/WidgetHostingTextView.h"

namespace tabletest {

using namespace ondrix;

/// The generic sheet with the wider cells of the share extension.
class TableTestStyleSheet : public GenericSectionStyleSheet {
public:
    // At 8 points a character, a line this wide has room for 25 characters.
    [[nodiscard]] double tableCellMaximumWidth() const override { return 200; }
};

/// First-responder bookkeeping: one responder at a time; the old one is
/// asked to resign before the new one is asked to take over.
struct HeadlessWindow {
    // Serves purely as an identity to compare with, which is why text views and widgets can both
    // be held here.
    const void *firstResponder = nullptr;
    // Belongs to the present responder and is called when another one asks for focus.
    std::function<bool()> resignCurrent;

    // Returns whether the caller holds focus afterwards. Asking again while holding it succeeds
    // without running either callback.
    bool makeFirstResponder(const void *who, const std::function<bool()> &become, const std::function<bool()> &resign) {
        if (firstResponder == who)
            return true;
        // A refusal to resign leaves the old responder in place, and the new one is never asked.
        if (firstResponder && resignCurrent && !resignCurrent())
            return false;
        // Cleared before the newcomer is asked: if it declines, nobody has focus, since the old
        // responder has already resigned.
        firstResponder = nullptr;
        resignCurrent = nullptr;
        if (!become())
            return false;
        // Recorded after the newcomer has agreed, so during its own callback it does not yet count
        // as first responder.
        firstResponder = who;
        resignCurrent = resign;
        return true;
    }
};

class HeadlessCellTextView : public TableCellTextView {
public:
    HeadlessCellTextView(const QRectF &frame, std::shared_ptr<HeadlessWindow> window)
        : TableCellTextView(frame), window(std::move(window)) {}

    // A range of length 0 is an insertion point.
    platform::Range selection{0, 0};
    QVariantMap typingAttributes;
    std::shared_ptr<HeadlessWindow> window;

    platform::Range cellSelectedTextRange() const override { return selection; }
    void setCellSelectedTextRange(platform::Range range) override { selection = range; }
    // The outcome is not returned; a test sees a refusal through isFirstResponder.
    void makeTextCellTextViewFirstResponder() override {
        window->makeFirstResponder(
            this, [this] { return becomeFirstResponder(); }, [this] { return resignFirstResponder(); });
    }
    bool isFirstResponder() const override { return window->firstResponder == this; }
    // Neither platform hook objects, as there is no system focus to negotiate.
    bool platformBecomeFirstResponder() override { return true; }
    bool platformResignFirstResponder() override { return true; }
    // The width is handed back as offered, however short the text is; the height alone depends on
    // the text, and is 0 when there is none.
    QSizeF fittingSize(QSizeF within) const override {
        const FixedMetricTextLayout layout(std::make_shared<platform::AttributedString>(textStorage()), 8, 20,
                                           within.width());
        return QSizeF(within.width(), textStorage().isEmpty() ? 0 : layout.usedHeight());
    }
    // Gives one full-width rectangle for each line the range touches. Five characters, three on
    // the first line and two on the second, give two rectangles with tops at 0 and 20. An empty
    // range gives none.
    QList<QRectF> lineRects(platform::Range forCharacterRange) const override {
        // A view without a width yet is laid out as if it were 10000 wide, or 1250 characters a
        // line, instead of being broken at zero.
        const qreal width = frame().width() > 0 ? frame().width() : 10000;
        const FixedMetricTextLayout layout(std::make_shared<platform::AttributedString>(textStorage()), 8, 20, width);
        QList<QRectF> lines;
        for (qsizetype at = forCharacterRange.location; at < forCharacterRange.end(); ++at) {
            const QRectF line(0, layout.boundingRect(at).top(), width, 20);
            // Characters on the same line give equal rectangles, so comparing with the last one
            // added is enough to avoid repeats.
            if (lines.isEmpty() || lines.last() != line)
                lines.append(line);
        }
        return lines;
    }
    void setTypingAttributes(const QVariantMap &attributes) override { typingAttributes = attributes; }
    void selectAll() override { selection = textStorage().wholeRange(); }

    /// Types text at the insertion point as a person would, telling the
    /// cell as the platform view does.
    void type(const QString &text) {
        const QVariantMap attributes = typingAttributes;
        // Replaces whatever is selected, and the new text carries the current typing attributes.
        textStorage().replaceCharacters(selection, platform::AttributedString(text, attributes));
        // Moved before the change is reported, so the handler finds the insertion point behind the
        // new text: typing two characters over a selection of three at 2 puts it at 4.
        selection = platform::Range(selection.location + text.size(), 0);
        handleTextChange();
    }
};

class HeadlessGridCell : public TableGridCell {
public:
    using TableGridCell::TableGridCell;
    // Counts calls to loadText, while replacements counts those that really set the text. The
    // difference shows how often a reload left the storage untouched.
    int loads = 0;
    int replacements = 0;
    void loadText() override {
        ++loads;
        // Setting the text is skipped when the base class sees no need for it.
        if (shouldReplace(textView().textStorage(), model().text())) {
            ++replacements;
            textView().textStorage().setAttributedString(model().text());
        }
    }
};

class HeadlessButton : public TableWidgetButton {
public:
    QRectF rect{0, 0, 20, 20};
    QRectF frame() const override { return rect; }
    void setFrame(const QRectF &frame) override { rect = frame; }
};

/// Records every stroke and fill.
class RecordingDrawingContext : public TableDrawingContext {
public:
    // The width stays 0 for a fill, which has none; the flag tells the two kinds apart.
    struct Command {
        bool fill = false;
        TableDrawingPath path;
        qreal lineWidth = 0;
        platform::Color color;
    };
    // Kept in the order of drawing, so a test can check what was painted over what.
    QList<Command> commands;
    void strokePath(const TableDrawingPath &path, qreal lineWidth, const platform::Color &color) override {
        commands.append({false, path, lineWidth, color});
    }
    void fillPath(const TableDrawingPath &path, const platform::Color &color) override {
        commands.append({true, path, 0, color});
    }
};

class HeadlessTableWidget : public TableWidget {
public:
    HeadlessTableWidget(const QVariantMap &attributes, std::shared_ptr<HeadlessWindow> window)
        : TableWidget(attributes), window(std::move(window)) {}

    std::shared_ptr<HeadlessWindow> window;
    // The buttons are part of the widget, so the pointers handed out below are valid as long as it
    // lives.
    HeadlessButton row;
    HeadlessButton column;
    int appearanceUpdates = 0;
    int broughtToFront = 0;

    // The accessor is const but has to return a button that can be changed. Casting the const away
    // is allowed because the factory creates the widget itself as non-const.
    TableWidgetButton *rowButton() const override { return const_cast<HeadlessButton *>(&row); }
    TableWidgetButton *columnButton() const override { return const_cast<HeadlessButton *>(&column); }
    void updateButtonAppearance() override { ++appearanceUpdates; }
    // Uses the same window as the text views, so focusing the widget first asks a focused cell to
    // resign.
    void makeFirstResponderInWindow() override {
        window->makeFirstResponder(
            this, [this] { return becomeFirstResponder(); }, [this] { return resignFirstResponder(); });
    }
    bool platformResignFirstResponder() override { return true; }
    void bringToFront() override { ++broughtToFront; }

    // The location has to exist in the grid, as the view is dereferenced unchecked. A cell from
    // some other factory would make the cast throw.
    [[nodiscard]] HeadlessGridCell &cellAt(qint64 row, qint64 column) {
        return dynamic_cast<HeadlessGridCell &>(*grid().cellView({row, column}));
    }
    [[nodiscard]] HeadlessCellTextView &textViewAt(qint64 row, qint64 column) {
        return dynamic_cast<HeadlessCellTextView &>(cellAt(row, column).textView());
    }
};

class HeadlessTableFactory : public TableWidgetFactory {
public:
    // One window for everything this factory makes; widgets from the same factory therefore
    // compete for focus too.
    std::shared_ptr<HeadlessWindow> window = std::make_shared<HeadlessWindow>();
    // Read whenever a widget is made, so a test that wants another sheet has to set it beforehand.
    std::shared_ptr<SectionStyleSheet> styleSheet = std::make_shared<TableTestStyleSheet>();

    std::shared_ptr<TableWidget> makeWidget(const QVariantMap &withAttributes) override {
        auto widget = std::make_shared<HeadlessTableWidget>(withAttributes, window);
        // Each widget gets a transformer of its own, built on the shared style sheet.
        widget->setFallbackSectionTransformer(std::make_shared<SectionTransformer>(styleSheet));
        return widget;
    }
    std::shared_ptr<TableGridCell> makeTableGridCell(TableGrid &grid, const TableCellModel &model) override {
        return std::make_shared<HeadlessGridCell>(&grid, model);
    }
    std::shared_ptr<TableCellTextView> makeTableCellTextView(const QRectF &frame) override {
        return std::make_shared<HeadlessCellTextView>(frame, window);
    }
};

/// A note text view holding one table character, which writes every
/// change of the widget back into the character as the real host does.
class HeadlessTableHost : public WidgetHostingTextView {
public:
    // One record for each reported change, in the order they arrived.
    struct Change {
        QSet<QString> paragraphIdentifiers;
        bool reloadNeeded = false;
    };
    // Needs at least one character before a widget reports a change, because the data is written
    // to character 0.
    platform::MutableAttributedString text;
    platform::Range selection{0, 0};
    QList<Change> changes;
    int focusReports = 0;
    int endEditingReports = 0;
    int firstResponderRequests = 0;

    void setSelectedRange(platform::Range range) override { selection = range; }
    bool isShowingEditableNote() const override { return true; }
    void widgetDidReceiveFocus() override { ++focusReports; }
    void widgetDidChange(TextViewWidget &widget, const std::shared_ptr<TextViewWidgetTextAttachment> &,
                         const QSet<QString> &paragraphIdentifiers, bool reloadNeeded) override {
        changes.append({paragraphIdentifiers, reloadNeeded});
        // The data goes into the character first, and the attributes read back from there then
        // include it. In the other order the widget would be given its previous data.
        text.addAttribute(WidgetAttributeName::widgetData, widget.widgetData(), platform::Range(0, 1));
        widget.setAttributes(text.attributes(0));
    }
    void widgetDidEndEditing(TextViewWidget &, const std::shared_ptr<TextViewWidgetTextAttachment> &) override {
        ++endEditingReports;
    }
    const platform::AttributedString &hostedText() const override { return text; }
    // The request is counted, but focus in the headless window does not move.
    void makeFirstResponderInWindow() override { ++firstResponderRequests; }
};

} // namespace tabletest
