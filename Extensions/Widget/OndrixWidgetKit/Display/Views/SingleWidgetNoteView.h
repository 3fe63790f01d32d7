#pragma once
#include "OndrixWidgetKitExport.h"
#include <optional>
#include "OndrixWidgetKit/Display/Runtime/EnvironmentValues.h"
#include "OndrixWidgetKit/Display/Runtime/View.h"
#include "OndrixWidgetKit/Model/WidgetColor.h"
#include "OndrixWidgetKit/Model/WidgetNote.h"

namespace ondrix {

/// One note as a card, for the small family: its state dot and project, its
/// title and a sample of its text, and at the bottom its date and calendar
/// link. A click anywhere opens the note. Without a note: the empty state.
///
/// Roles: "noteCard", "projectInfo", "onTheOndrixDot", "bookmarkIcon",
/// "projectTitle", "noteTitle", "sampleText", "dateInfo", "dateText",
/// "calendarLinkIcon".
class ONDRIX_WIDGET_KIT_EXPORT SingleWidgetNoteView {
public:
    SingleWidgetNoteView(std::optional<WidgetNote> note, const WidgetColor &accentColor)
        : m_note(std::move(note)), m_accentColor(accentColor) {}

    [[nodiscard]] widgetui::View body(const widgetui::EnvironmentValues &environment) const;

private:
    std::optional<WidgetNote> m_note;
    WidgetColor m_accentColor;
};

} // namespace ondrix
