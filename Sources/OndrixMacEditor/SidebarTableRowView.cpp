#include "OndrixMacEditor/SidebarTableRowView.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>

#include "OndrixMacEditor/ThemedDrawing.h"
#include "OndrixMacEditor/Themes/ThemeManager.h"
#include "OndrixMacEditor/Themes/ThemeColors.h"

namespace ondrix {

void SidebarTableRowView::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const {
    QStyleOptionViewItem plain = option;
    if (plain.state & QStyle::State_Selected) {
        const bool focused = option.widget && SidebarClassicTableRowView::isListFocused(option.widget);
        painter->fillRect(option.rect, toQColor(ThemeManager::shared().theme()->selectionColor(focused)));
        plain.state &= ~QStyle::State_Selected;
    }
    QStyledItemDelegate::paint(painter, plain, index);
}

bool SidebarClassicTableRowView::isListFocused(const QWidget *list) {
    if (!list || !list->window()->isActiveWindow())
        return false;
    const QWidget *focus = QApplication::focusWidget();
    return focus && (focus == list || list->isAncestorOf(focus));
}

void SidebarClassicTableRowView::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const {
    const auto theme = ThemeManager::shared().theme();
    const bool isDropTarget = m_dropTarget.isValid() && m_dropTarget.row() == index.row() && m_dropTarget.parent() == index.parent();
    QStyleOptionViewItem plain = option;
    plain.state &= ~QStyle::State_Selected;
    painter->save();
    painter->fillRect(option.rect, option.backgroundBrush.style() == Qt::NoBrush ? QBrush(Qt::transparent) : option.backgroundBrush);
    if ((option.state & QStyle::State_Selected) && !isDropTarget) {
        const bool focused = option.widget && isListFocused(option.widget);
        painter->fillRect(option.rect, toQColor(theme->selectionColor(focused)));
    }
    if (isDropTarget && (m_feedbackStyle == DraggingDestinationFeedbackStyle::regular
                         || m_feedbackStyle == DraggingDestinationFeedbackStyle::sourceList)) {
        QPainterPath frame;
        frame.addRoundedRect(dropFrame(QRectF(option.rect)), 4, 4);
        painter->setRenderHint(QPainter::Antialiasing);
        painter->fillPath(frame, toQColor(ThemeColors::withAlpha(theme->accentBackgroundColor(), 0.6)));
        painter->strokePath(frame, QPen(toQColor(theme->accentColor()), 1));
    }
    painter->restore();
    QStyledItemDelegate::paint(painter, plain, index);
}

} // namespace ondrix
