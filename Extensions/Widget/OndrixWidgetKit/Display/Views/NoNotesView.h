#pragma once
#include "OndrixWidgetKitExport.h"
#include <QString>
#include "OndrixWidgetKit/Display/Runtime/EnvironmentValues.h"
#include "OndrixWidgetKit/Display/Runtime/View.h"

namespace ondrix {

/// What the widget shows without a note: the application icon above a
/// message that depends on the list source and, for the upcoming notes, on
/// the family (role "noNotes"; the message "noNotesMessage", the icon
/// "applicationIcon").
class ONDRIX_WIDGET_KIT_EXPORT NoNotesView {
public:
    NoNotesView(double iconLength, const widgetui::FontSpec &font) : m_iconLength(iconLength), m_font(font) {}

    /// The localisation key of the message.
    [[nodiscard]] static QString messageKey(const widgetui::EnvironmentValues &environment);

    [[nodiscard]] widgetui::View body(const widgetui::EnvironmentValues &environment) const;

private:
    double m_iconLength;
    widgetui::FontSpec m_font;
};

} // namespace ondrix
