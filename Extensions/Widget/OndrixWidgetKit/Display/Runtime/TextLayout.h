#pragma once
#include "OndrixWidgetKitExport.h"
#include <QFont>
#include <QList>
#include <QSizeF>
#include <QStringList>
#include <optional>
#include "OndrixWidgetKit/Display/Runtime/ViewStyle.h"

namespace ondrix::widgetui {

/// A text broken into the lines it is shown in.
struct ONDRIX_WIDGET_KIT_EXPORT TextLines {
    QStringList lines;
    QList<double> lineWidths;
    double lineHeight = 0.0;
    double ascent = 0.0;
    bool isTruncated = false;
    [[nodiscard]] QSizeF size() const;
};

/// Breaks `text` at word boundaries (inside a word only when one word is
/// wider than the line) to `width` (none: no limit), into at most
/// `lineLimit` lines and as many as `height` has room for (at least one).
/// Text that does not fit is cut where `truncation` says, an ellipsis
/// marking the cut: at the end of the last line, at the start of the first,
/// or in the middle of the whole text, which then keeps as much of its
/// beginning and end as the lines hold.
[[nodiscard]] ONDRIX_WIDGET_KIT_EXPORT TextLines layoutText(const QString &text, const QFont &font, std::optional<double> width,
                                   std::optional<double> height, std::optional<int> lineLimit,
                                   TruncationMode truncation);

} // namespace ondrix::widgetui
