#pragma once
#include "OndrixWidgetKitExport.h"
#include <QSizeF>
#include <QString>
#include <optional>
#include "OndrixWidgetKit/Display/Runtime/View.h"
#include "OndrixWidgetKit/Model/WidgetColor.h"
#include "OndrixWidgetKit/Model/WidgetListSource.h"
#include "Platform/Dates/DateFormatter.h"

namespace ondrix {

class WidgetNote;

// The pieces the note views and the empty state share.

/// The environment key of the widget's list source; `upcoming` when unset.
struct ONDRIX_WIDGET_KIT_EXPORT WidgetListSourceKey {
    using Value = WidgetListSource;
    static Value defaultValue() { return WidgetListSource::upcoming(); }
};

/// A record colour as a view colour: sRGB, components unchanged.
[[nodiscard]] ONDRIX_WIDGET_KIT_EXPORT widgetui::ViewColor viewColor(const WidgetColor &color);

/// A view colour's red, green, blue and alpha in device RGB (which is sRGB
/// here); a colour that depends on the appearance is read in the light one.
struct ONDRIX_WIDGET_KIT_EXPORT RGBAComponents {
    double red = 0.0;
    double green = 0.0;
    double blue = 0.0;
    double alpha = 0.0;
};
[[nodiscard]] ONDRIX_WIDGET_KIT_EXPORT RGBAComponents rgbaComponents(const widgetui::ViewColor &color);

/// The state dot's image and size in points for a note's two flags.
struct ONDRIX_WIDGET_KIT_EXPORT DotImage {
    QString name;
    QSizeF size;
    friend bool operator==(const DotImage &, const DotImage &) = default;
};
[[nodiscard]] ONDRIX_WIDGET_KIT_EXPORT DotImage dotImage(bool isOnTheOndrix, bool isCompleted, double length);

/// The note's state dot, tinted with `color` (role "onTheOndrixDot").
[[nodiscard]] ONDRIX_WIDGET_KIT_EXPORT widgetui::View onTheOndrixDot(bool isOnTheOndrix, bool isCompleted, const widgetui::ViewColor &color,
                                            double length);
/// The bookmark mark in a colour, framed to `size` (role "bookmarkIcon").
[[nodiscard]] ONDRIX_WIDGET_KIT_EXPORT widgetui::View bookmarkIcon(const widgetui::ViewColor &color, QSizeF size);
/// The calendar-link image tinted with the accent, scaled to fit the frame
/// the note view gives it (role "calendarLinkIcon").
[[nodiscard]] ONDRIX_WIDGET_KIT_EXPORT widgetui::View calendarLinkIcon(const WidgetColor &accentColor);

/// A new formatter in the current locale and time zone, relative day names
/// on, the short date style and the given time style.
[[nodiscard]] ONDRIX_WIDGET_KIT_EXPORT platform::DateFormatter relativeDateFormatter(platform::DateFormatter::Style timeStyle);
/// The note's start date as shown: with the time for a note linked to a
/// calendar event, the date alone otherwise; none without a start date.
[[nodiscard]] ONDRIX_WIDGET_KIT_EXPORT std::optional<QString> dateText(const WidgetNote &note);

} // namespace ondrix
