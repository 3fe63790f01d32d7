/*
 * Sizes a widget to the text it holds: the text view fills it, and the size hint comes from the
 * height the text uses at a given width. A new view, preferred width or minimum height goes
 * through invalidateIntrinsicContentSize(), which makes the layout ask for the hint again, while a
 * resize just refits the text view.
 */
#include "OndrixMacEditor/TextEditor/TextViewFrameView.h"
#include <QResizeEvent>
#include <algorithm>
#include <cmath>
#include "OndrixMacEditor/TextEditor/MirroredTextView.h"

namespace ondrix {

TextViewFrameView::TextViewFrameView(QWidget *parent) : QWidget(parent) {
    // Hugging and compression resistance at 999: the height is the text's.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void TextViewFrameView::setTextView(MirroredTextView *textView) {
    m_textView = textView;
    if (textView) {
        textView->setParent(this);
        textView->setGeometry(rect());
        textView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    invalidateIntrinsicContentSize();
}

void TextViewFrameView::setPreferredMaximumWidth(std::optional<qreal> width) {
    if (width == m_preferredMaximumWidth)
        return;
    m_preferredMaximumWidth = width;
    invalidateIntrinsicContentSize();
}

void TextViewFrameView::setMinimumHeight(qreal height) {
    if (height == m_minimumHeight)
        return;
    m_minimumHeight = height;
    // One constraint at a time: the old one goes before the new one comes.
    m_minimumHeightConstraint.reset();
    m_minimumHeightConstraint = MinimumHeightConstraint{height, 750, true};
    if (m_textView)
        m_textView->setMinimumHeight(int(std::ceil(height)));
    invalidateIntrinsicContentSize();
}

QSizeF TextViewFrameView::intrinsicContentSize() const {
    if (!m_textView)
        return QSizeF(size());
    // Without a preferred width the text is measured at the view's present width.
    const qreal width = m_preferredMaximumWidth.value_or(m_textView->width());
    const qreal used = m_textView->usedHeight(width);
    // The padding is added to both heights: text 40, minimum 60 and padding 8 give 68, and text
    // 100 gives 108.
    return QSizeF(width, std::max(used + m_bottomPadding, m_minimumHeight + m_bottomPadding));
}

void TextViewFrameView::invalidateIntrinsicContentSize() {
    ++m_invalidations;
    updateGeometry();
}

QSize TextViewFrameView::sizeHint() const {
    const QSizeF size = intrinsicContentSize();
    // Rounded up, so that a height of 68.2 becomes 69 and the text is not cut.
    return QSize(int(std::ceil(size.width())), int(std::ceil(size.height())));
}

void TextViewFrameView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    if (m_textView)
        m_textView->setGeometry(rect());
}

} // namespace ondrix
