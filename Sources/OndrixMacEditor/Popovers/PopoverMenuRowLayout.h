#pragma once
#include "OndrixMacEditorExport.h"
#include <QFont>
#include <QRectF>
#include <QString>

namespace ondrix {

class MenuItem;

/// The metrics a popover menu level gives its rows.
struct ONDRIX_MAC_EDITOR_EXPORT PopoverMenuMetrics {
    double preferredWidth = 267;
    double cellTopInset = 5;
    double cellBottomInset = 2;
    double cellAdditionalTopMessageInset = 5;
    double cellAdditionalBottomMessageInset = 5;
    double cellLeftInset = 8;
    double cellRightInset = 15;
    double cellIndentationInset = 15;
    double standardRowHeight = 26;
    double separatorRowHeight = 14;
};

/// Where a row's icon, title and message sit, and how tall the row is at a
/// width. The menu measures rows with it and the view paints them with it,
/// so the two always agree.
class ONDRIX_MAC_EDITOR_EXPORT PopoverMenuRowLayout {
public:
    PopoverMenuRowLayout(MenuItem &item, const PopoverMenuMetrics &metrics, double accessoryWidth = 0);

    /// A plain row without message and with a short title needs no measuring.
    [[nodiscard]] static bool usesStandardRowHeight(const MenuItem &item);
    /// The height of the row's texts laid out at `width` (the cell width).
    [[nodiscard]] double fittingHeight(double width) const;

    [[nodiscard]] double imageLeft() const { return m_imageLeft; }
    [[nodiscard]] double textLeft() const { return m_textLeft; }
    [[nodiscard]] double textRightInset() const { return m_textRightInset; }
    [[nodiscard]] double topInset() const { return m_topInset; }
    [[nodiscard]] double bottomInset() const { return m_bottomInset; }
    [[nodiscard]] const QFont &titleFont() const { return m_titleFont; }
    [[nodiscard]] const QFont &messageFont() const { return m_messageFont; }
    [[nodiscard]] const QString &titleText() const { return m_titleText; }
    [[nodiscard]] const QString &messageText() const { return m_messageText; }
    /// The title's and the message's rectangles in a cell of that size.
    [[nodiscard]] QRectF titleRect(const QRectF &cell) const;
    [[nodiscard]] QRectF messageRect(const QRectF &cell) const;

    /// The system font the menus use, at a size and weight.
    [[nodiscard]] static QFont systemFont(double pointSize, QFont::Weight weight);

private:
    double m_imageLeft;
    double m_textLeft;
    double m_textRightInset;
    double m_topInset;
    double m_bottomInset;
    QFont m_titleFont;
    QFont m_messageFont;
    QString m_titleText;
    QString m_messageText;
};

} // namespace ondrix
