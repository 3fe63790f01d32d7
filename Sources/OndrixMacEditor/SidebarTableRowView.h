#pragma once
#include "OndrixMacEditorExport.h"
#include <QStyledItemDelegate>

namespace ondrix {

/// Rows of a list drawn like the sidebar: the selection is a flat fill that
/// depends on whether the list has the keyboard focus; rows never take the
/// platform's accent-coloured selection.
class ONDRIX_MAC_EDITOR_EXPORT SidebarTableRowView : public QStyledItemDelegate {
    Q_OBJECT
public:
    /// Given its list as parent, it also keeps the list's own row highlight
    /// from showing under the rows.
    explicit SidebarTableRowView(QObject *parent = nullptr);

    /// Always false: the emphasised selection is never drawn.
    [[nodiscard]] bool isEmphasized() const { return false; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    void paintText(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;
};

/// A sidebar row that draws its background, its selection and the frame of
/// a drop onto it itself.
class ONDRIX_MAC_EDITOR_EXPORT SidebarClassicTableRowView : public SidebarTableRowView {
    Q_OBJECT
public:
    enum class DraggingDestinationFeedbackStyle { none = -1, regular = 0, sourceList = 1, gap = 2 };

    using SidebarTableRowView::SidebarTableRowView;

    /// The row a drop would land on, or an invalid index.
    void setDropTargetRow(const QPersistentModelIndex &row) { m_dropTarget = row; }
    void setDraggingDestinationFeedbackStyle(DraggingDestinationFeedbackStyle style) { m_feedbackStyle = style; }

    /// The list has the keyboard focus: its window is active and the focus is
    /// on the list or on a widget inside it.
    [[nodiscard]] static bool isListFocused(const QWidget *list);
    /// The frame of a drop onto a row: 1 point inside on every side.
    [[nodiscard]] static QRectF dropFrame(const QRectF &row) { return row.adjusted(1, 1, -1, -1); }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    QPersistentModelIndex m_dropTarget;
    DraggingDestinationFeedbackStyle m_feedbackStyle = DraggingDestinationFeedbackStyle::regular;
};

} // namespace ondrix
