/*
 * Two item delegates that paint row fills themselves and leave text and icon to the widget's
 * style. Both fill first and then call paintText, because a later fill would cover the text. The
 * classic one also paints the option's background and can draw a rounded frame on a drop target.
 * Their selection colour depends on isListFocused.
 */
#include "OndrixMacEditor/SidebarTableRowView.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>
#include <QPainterPath>

#include "OndrixMacEditor/ThemedDrawing.h"
#include "OndrixMacEditor/Themes/ThemeManager.h"
#include "OndrixMacEditor/Themes/ThemeColors.h"

namespace ondrix {

SidebarTableRowView::SidebarTableRowView(QObject *parent) : QStyledItemDelegate(parent) {
    if (auto *list = qobject_cast<QAbstractItemView *>(parent)) {
        QPalette palette = list->palette();
        palette.setColor(QPalette::Highlight, Qt::transparent);
        list->setPalette(palette);
    }
}

void SidebarTableRowView::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const {
    QStyleOptionViewItem plain = option;
    if (plain.state & QStyle::State_Selected) {
        const bool focused = option.widget && SidebarClassicTableRowView::isListFocused(option.widget);
        painter->fillRect(option.rect, toQColor(ThemeManager::shared().theme()->selectionColor(focused)));
    }
    paintText(painter, plain, index);
}

bool SidebarClassicTableRowView::isListFocused(const QWidget *list) {
    if (!list || !list->window()->isActiveWindow())
        return false;
    const QWidget *focus = QApplication::focusWidget();
    // A widget is not its own ancestor, hence the separate comparison. An editor open inside the
    // list passes the second test.
    return focus && (focus == list || list->isAncestorOf(focus));
}

void SidebarClassicTableRowView::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const {
    const auto theme = ThemeManager::shared().theme();
    // The column is not compared, so with several columns each cell of the row counts as the
    // target.
    const bool isDropTarget = m_dropTarget.isValid() && m_dropTarget.row() == index.row() && m_dropTarget.parent() == index.parent();
    const QStyleOptionViewItem &plain = option;
    painter->save();
    painter->fillRect(option.rect, option.backgroundBrush.style() == Qt::NoBrush ? QBrush(Qt::transparent) : option.backgroundBrush);
    // A drop target loses its selection fill even under the none and gap styles, which draw no
    // frame.
    if ((option.state & QStyle::State_Selected) && !isDropTarget) {
        const bool focused = option.widget && isListFocused(option.widget);
        painter->fillRect(option.rect, toQColor(theme->selectionColor(focused)));
    }
    if (isDropTarget && (m_feedbackStyle == DraggingDestinationFeedbackStyle::regular
                         || m_feedbackStyle == DraggingDestinationFeedbackStyle::sourceList)) {
        QPainterPath frame;
        // A 200 × 24 row gives a 198 × 22 frame. The 1 point pen is centred on that edge and
        // reaches half a point outwards, so it stays inside the row.
        frame.addRoundedRect(dropFrame(QRectF(option.rect)), 4, 4);
        painter->setRenderHint(QPainter::Antialiasing);
        painter->fillPath(frame, toQColor(ThemeColors::withAlpha(theme->accentBackgroundColor(), 0.6)));
        painter->strokePath(frame, QPen(toQColor(theme->accentColor()), 1));
    }
    // Restored before the text, so the frame's antialiasing does not carry over into the style's
    // drawing.
    painter->restore();
    paintText(painter, plain, index);
}

void SidebarTableRowView::paintText(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const {
    // The row's own fills stand; the style draws only the text and icon, with
    // neither the platform's selection nor its focus frame.
    QStyleOptionViewItem text = option;
    // This loads the model's data, including its background brush, into the option. The clearing
    // below must come after it, or a model's brush would be painted over the fills.
    initStyleOption(&text, index);
    text.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_MouseOver);
    text.backgroundBrush = Qt::NoBrush;
    text.palette.setColor(QPalette::Base, Qt::transparent);
    text.palette.setColor(QPalette::AlternateBase, Qt::transparent);
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &text, painter, widget);
}

} // namespace ondrix
