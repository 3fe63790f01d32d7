/*
 * Works out the horizontal offsets, vertical insets, fonts and texts of one menu row, then
 * measures and places its texts from them. The constructor does the item-dependent work once.
 * After that the height and rectangle methods only read the stored values and share one
 * text-measuring helper, so wrapping is judged alike for measuring and for painting.
 */
#include "OndrixMacEditor/Popovers/PopoverMenuRowLayout.h"

#include <QFontMetricsF>
#include <cmath>
#include "OndrixMacEditor/Popovers/MenuItem.h"

namespace ondrix {

namespace {

// Empty text yields 0, so a row without a message gains no height from it. The width is kept at 1
// or more because insets can exceed a narrow cell, and the height is rounded up so the last line
// is not cut.
double popoverMenuRowTextHeight(const QFont &font, const QString &text, double width) {
    if (text.isEmpty())
        return 0;
    const QFontMetricsF metrics(font);
    const QRectF bounds = metrics.boundingRect(QRectF(0, 0, std::max(width, 1.0), 1e6), Qt::TextWordWrap, text);
    return std::ceil(bounds.height());
}

} // namespace

QFont PopoverMenuRowLayout::systemFont(double pointSize, QFont::Weight weight) {
    QFont font;
    font.setPointSizeF(pointSize);
    font.setWeight(weight);
    return font;
}

PopoverMenuRowLayout::PopoverMenuRowLayout(MenuItem &item, const PopoverMenuMetrics &metrics, double accessoryWidth) {
    const double indent = metrics.cellIndentationInset * double(item.indentationLevel);
    m_imageLeft = indent + metrics.cellLeftInset;
    // With the default metrics, an item at indentation level 1 has its image at 15 + 8 = 23 and
    // its text at 15 + 35 + 8 = 58, or at 33 without an image.
    m_textLeft = indent + (item.image ? 35 : 10) + metrics.cellLeftInset;
    // Texts end 10 points before an accessory view.
    m_textRightInset = metrics.cellRightInset + (accessoryWidth > 0 ? accessoryWidth + 10 : 0);
    const auto &attributed = item.attributedTitle();
    if (attributed) {
        m_titleText = attributed->string;
        m_titleFont = attributed->font.value_or(systemFont(13, QFont::Medium));
    } else {
        m_titleText = item.title;
        m_titleFont = systemFont(13, QFont::Medium);
    }
    if (item.toolTip) {
        m_messageText = *item.toolTip;
        // The message takes over the title's point size only when a non-empty attributed title
        // brings its own font; otherwise it stays at 13.
        const bool titleHasFont = attributed && !attributed->string.isEmpty() && attributed->font;
        m_messageFont = systemFont(titleHasFont ? attributed->font->pointSizeF() : 13, QFont::Light);
        m_topInset = metrics.cellTopInset + metrics.cellAdditionalTopMessageInset;
        m_bottomInset = metrics.cellBottomInset + metrics.cellAdditionalBottomMessageInset;
    } else {
        m_messageFont = systemFont(13, QFont::Light);
        m_topInset = metrics.cellTopInset;
        m_bottomInset = metrics.cellBottomInset;
    }
}

// Decides from font size and character count alone, without font metrics. An attributed title of
// 15 points or more has to be measured however short it is.
bool PopoverMenuRowLayout::usesStandardRowHeight(const MenuItem &item) {
    if (item.toolTip)
        return false;
    const auto &attributed = item.attributedTitle();
    if (attributed && !attributed->string.isEmpty() && attributed->font) {
        if (attributed->font->pointSizeF() >= 15)
            return false;
        return attributed->string.size() < 25;
    }
    return item.title.size() < 25;
}

// With default insets, a title 16 high gives 5 + 16 + 2 = 23. A message 15 high also widens both
// insets: 10 + 16 + 15 + 7 = 48.
double PopoverMenuRowLayout::fittingHeight(double width) const {
    const double textWidth = width - m_textLeft - m_textRightInset;
    return m_topInset + popoverMenuRowTextHeight(m_titleFont, m_titleText, textWidth) +
           popoverMenuRowTextHeight(m_messageFont, m_messageText, textWidth) + m_bottomInset;
}

QRectF PopoverMenuRowLayout::titleRect(const QRectF &cell) const {
    const double width = cell.width() - m_textLeft - m_textRightInset;
    // An empty title still gets the height of one line.
    const double height = std::max(popoverMenuRowTextHeight(m_titleFont, m_titleText, width), QFontMetricsF(m_titleFont).height());
    if (m_messageText.isEmpty()) {
        // A single line sits in the middle of a plain row.
        return QRectF(cell.left() + m_textLeft, cell.top() + (cell.height() - height) / 2, width, height);
    }
    return QRectF(cell.left() + m_textLeft, cell.top() + m_topInset, width, height);
}

// The message starts where the title ends, so it follows a title that wraps onto more lines.
QRectF PopoverMenuRowLayout::messageRect(const QRectF &cell) const {
    const QRectF title = titleRect(cell);
    return QRectF(title.left(), title.bottom(), title.width(), cell.bottom() - m_bottomInset - title.bottom());
}

} // namespace ondrix
