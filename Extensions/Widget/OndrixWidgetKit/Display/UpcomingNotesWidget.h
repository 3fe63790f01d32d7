#pragma once
#include "OndrixWidgetKitExport.h"
#include "OndrixWidgetKit/Display/Runtime/WidgetConfiguration.h"
#include "OndrixWidgetKit/Model/WidgetKind.h"
#include "OndrixWidgetKit/Model/WidgetListSource.h"
#include "OndrixWidgetKit/Model/WidgetNoteListProvider.h"

namespace ondrix {

/// The extension's one widget: the upcoming notes, in the small, medium and
/// large families, configured by a filter of the notes.
class ONDRIX_WIDGET_KIT_EXPORT UpcomingNotesWidget {
public:
    /// Kind and source `upcoming`.
    UpcomingNotesWidget() = default;

    [[nodiscard]] WidgetKind kind() const { return m_kind; }
    [[nodiscard]] const WidgetListSource &source() const { return m_source; }

    /// The widget's configuration: its kind string, provider, names and
    /// families, and its content, `WidgetView` of each entry with the entry's
    /// accent (or the default one) and the source in the environment.
    [[nodiscard]] widgetui::WidgetConfiguration body(WidgetProviderEnvironment environment = {}) const;

    /// Runs the widget's host with the command line; returns its exit code
    /// (0 once the window closes, non-zero when a render fails).
    static int main(int argc, char **argv);

private:
    WidgetKind m_kind = WidgetKind::upcoming;
    WidgetListSource m_source = WidgetListSource::upcoming();
};

} // namespace ondrix
