#pragma once
#include "OndrixMacEditorExport.h"
#include <optional>
#include <QAccessibleWidget>
#include <QHash>
#include <QString>
#include "Platform/Core/Range.h"

namespace platform {
class TextAttachment;
}

namespace ondrix {

class MirroredTextView;

/// What a screen reader sees of a text view: editable text over the view's
/// model string (not its layout copy), read and changed through the view's
/// own selection and edit commands so the editor behind it sees every change
/// as if the user had made it. Attachment characters stay U+FFFC at their
/// offsets, as embedded objects do; those whose cell describes itself are
/// children of role Graphic, listed before the view's child widgets.
class ONDRIX_MAC_EDITOR_EXPORT TextViewAccessible final : public QAccessibleWidget,
                                 public QAccessibleTextInterface,
                                 public QAccessibleEditableTextInterface {
public:
    explicit TextViewAccessible(MirroredTextView *view);
    ~TextViewAccessible() override;

    /// Makes every text view answer with this interface (once per process).
    static void installFactory();

    [[nodiscard]] bool isValid() const override;
    void *interface_cast(QAccessible::InterfaceType type) override;
    [[nodiscard]] QAccessible::State state() const override;
    [[nodiscard]] QString text(QAccessible::Text type) const override;

    [[nodiscard]] int childCount() const override;
    [[nodiscard]] QAccessibleInterface *child(int index) const override;
    [[nodiscard]] int indexOfChild(const QAccessibleInterface *child) const override;
    [[nodiscard]] QAccessibleInterface *childAt(int x, int y) const override;

    // QAccessibleTextInterface
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override;
    [[nodiscard]] int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    [[nodiscard]] int cursorPosition() const override;
    void setCursorPosition(int position) override;
    [[nodiscard]] QString text(int startOffset, int endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                             int *endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                            int *endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                         int *endOffset) const override;
    [[nodiscard]] int characterCount() const override;
    [[nodiscard]] QRect characterRect(int offset) const override;
    [[nodiscard]] int offsetAtPoint(const QPoint &point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int *startOffset, int *endOffset) const override;

    // QAccessibleEditableTextInterface
    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString &text) override;
    void replaceText(int startOffset, int endOffset, const QString &text) override;

private:
    [[nodiscard]] MirroredTextView *textView() const;
    /// The attachment children in text order, made as needed; children of
    /// attachments no longer in the text are dropped.
    [[nodiscard]] QList<QAccessibleInterface *> attachmentChildren() const;
    /// The visual line holding `offset`, as a model range (empty when none).
    [[nodiscard]] platform::Range lineRange(qsizetype offset) const;
    /// Selects the range as the user would, so the view's selection rules apply.
    void selectAsUser(int startOffset, int endOffset);
    /// Inserts at the selection as typing does, breaks as their commands.
    void typeText(const QString &text);

    mutable QHash<const platform::TextAttachment *, QAccessible::Id> m_attachmentChildren;
};

/// Tells assistive technology what changed in a text view since it last
/// looked: inserted and removed text, the selection, the caret. The view
/// calls it wherever its model or selection may have changed; while no
/// assistive technology listens it only remembers the state.
class ONDRIX_MAC_EDITOR_EXPORT TextViewAccessibleAnnouncer {
public:
    void announce(MirroredTextView &view);
    /// Also hands every announcement to `observer` and announces even while
    /// no assistive technology listens (where the platform has no
    /// accessibility at all, as offscreen); null stops it.
    static void setObserver(void (*observer)(QAccessibleEvent *event));

private:
    /// The text last announced; none while nobody listens, so that the
    /// view's text is not held a second time (the next edit would then copy
    /// all of it).
    std::optional<QString> m_text;
    platform::Range m_selection = platform::Range(0, 0);
    qsizetype m_caret = 0;
};

} // namespace ondrix
