/*
 * Supplies the parts and conversions from which the note views are put together. Colours go from
 * `WidgetColor` to `ViewColor` and, where artwork is drawn, to a `QColor` tint; the dot and the
 * calendar link carry functions that call the artwork only when run. A note's flags choose its
 * dot, and its calendar link decides how its date is written.
 */
#include "OndrixWidgetKit/Display/Views/WidgetViewPieces.h"

#include <algorithm>

#include "OndrixWidgetKit/Display/Runtime/SystemSymbols.h"
#include "OndrixWidgetKit/Display/Views/WidgetArtwork.h"
#include "OndrixWidgetKit/Model/WidgetNote.h"
#include "Platform/Core/Locale.h"
#include "Platform/Dates/TimeZone.h"

namespace ondrix {

using widgetui::View;
using widgetui::ViewColor;
using widgetui::ViewImage;

ViewColor viewColor(const WidgetColor &color) {
    return ViewColor::sRGB(color.red(), color.green(), color.blue(), color.alpha());
}

RGBAComponents rgbaComponents(const ViewColor &color) {
    const QColor resolved = color.resolved(widgetui::Appearance::light).toRgb();
    // An invalid colour gives zeros throughout, so a tint made from it is fully transparent.
    if (!resolved.isValid())
        return {};
    return {resolved.redF(), resolved.greenF(), resolved.blueF(), resolved.alphaF()};
}

DotImage dotImage(bool isOnTheOndrix, bool isCompleted, double length) {
    // Both images for a note on the Ondrix are 3 points taller than wide: a length of 15 gives 15
    // × 18, against 15 × 15 for the other two.
    if (!isOnTheOndrix)
        return {isCompleted ? QStringLiteral("markAsDone") : QStringLiteral("simpleDotOutline"), QSizeF(length, length)};
    return {isCompleted ? QStringLiteral("simpleCheckboxDot") : QStringLiteral("simpleDot"), QSizeF(length, length + 3.0)};
}

View onTheOndrixDot(bool isOnTheOndrix, bool isCompleted, const ViewColor &color, double length) {
    const DotImage chosen = dotImage(isOnTheOndrix, isCompleted, length);
    // Resolving the colour here fixes the tint when the view is built, so a colour with a dark
    // variant is still drawn in its light one.
    const RGBAComponents components = rgbaComponents(color);
    const QColor tint = QColor::fromRgbF(float(components.red), float(components.green), float(components.blue),
                                         float(components.alpha));
    const QString name = chosen.name;
    const QSizeF size = chosen.size;
    // Drawn at the dot's own size whatever frame it lands in: the image is
    // neither resizable nor framed.
    ViewImage image{name, size, [name, size, tint](QSizeF, qreal scale) {
                        // The captures are copies because the returned view, which holds this
                        // function, outlives the call.
                        return widgetartwork::namedImage(name, size, tint, scale);
                    },
                    false, tint};
    return View::image(image).role(QStringLiteral("onTheOndrixDot"));
}

View bookmarkIcon(const ViewColor &color, QSizeF size) {
    const std::optional<ViewImage> symbol = widgetui::systemSymbol(QStringLiteral("bookmark.fill"));
    // If the symbol is not found, an empty image takes its place, and the frame and role are still
    // applied.
    return View::image(symbol.value_or(ViewImage{}))
        .resizable()
        .foregroundColor(color)
        .frame(size.width(), size.height())
        .role(QStringLiteral("bookmarkIcon"));
}

View calendarLinkIcon(const WidgetColor &accentColor) {
    const QColor tint = QColor::fromRgbF(float(accentColor.red()), float(accentColor.green()),
                                         float(accentColor.blue()), float(accentColor.alpha()));
    ViewImage image{QStringLiteral("calendarLink"), QSizeF(30.0, 30.0),
                    [tint](QSizeF size, qreal scale) {
                        // Drawn at the pixel density the frame needs, then tinted whole.
                        const qreal density = scale * std::max(size.width(), size.height()) / 30.0;
                        // In a 14 × 14 frame at scale 2 the density is 2 × 14 / 30, about 0.93, so
                        // the 30-point drawing comes out 28 pixels wide, just what the frame
                        // needs. The day is fixed at 6 and does not follow the note's date.
                        return widgetartwork::coloredVariant(widgetartwork::imageOfCalendarLink(6.0, density), tint);
                    },
                    false, tint};
    return View::image(image).resizable().aspectRatioFit().role(QStringLiteral("calendarLinkIcon"));
}

platform::DateFormatter relativeDateFormatter(platform::DateFormatter::Style timeStyle) {
    // Locale and time zone are read at each call, as no formatter is kept.
    platform::DateFormatter formatter;
    formatter.setLocale(platform::Locale::current());
    formatter.setTimeZone(platform::TimeZone::current());
    formatter.setDoesRelativeDateFormatting(true);
    formatter.setDateStyle(platform::DateFormatter::Style::shortStyle);
    formatter.setTimeStyle(timeStyle);
    return formatter;
}

std::optional<QString> dateText(const WidgetNote &note) {
    // Guards the dereference below; the empty result makes `dateInfo` leave the text out of its
    // row.
    if (!note.startDate())
        return std::nullopt;
    const auto timeStyle = note.isLinkedToCalendarEvent() ? platform::DateFormatter::Style::shortStyle
                                                          : platform::DateFormatter::Style::noStyle;
    return relativeDateFormatter(timeStyle).string(*note.startDate());
}

} // namespace ondrix
