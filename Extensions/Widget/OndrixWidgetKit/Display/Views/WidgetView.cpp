/*
 * Picks the layout for the family found in the environment and passes that same environment on to
 * the chosen view.
 */
#include "OndrixWidgetKit/Display/Views/WidgetView.h"

#include "OndrixWidgetKit/Display/Views/MultipleWidgetNoteView.h"
#include "OndrixWidgetKit/Display/Views/SingleWidgetNoteView.h"

namespace ondrix {

widgetui::View WidgetView::body(const widgetui::EnvironmentValues &environment) const {
    const QList<WidgetNote> notes = m_noteList.notes();
    if (environment.family == WidgetFamily::systemSmall) {
        // `first()` requires a non-empty list, so no notes become an empty optional, which the
        // card turns into the empty state.
        const std::optional<WidgetNote> first = notes.isEmpty() ? std::nullopt : std::optional<WidgetNote>(notes.first());
        return SingleWidgetNoteView(first, m_accentColor).body(environment);
    }
    return MultipleWidgetNoteView(notes, m_accentColor, m_noteList.title()).body(environment);
}

} // namespace ondrix
