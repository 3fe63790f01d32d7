/*
 * Puts together the configuration of the notes widget and starts its host with it. `body` joins a
 * provider for the list source with a content function that draws each entry as a `WidgetView`.
 */
#include "OndrixWidgetKit/Display/UpcomingNotesWidget.h"

#include "OndrixWidgetKit/Display/Host/WidgetMain.h"
#include "OndrixWidgetKit/Display/Views/WidgetView.h"
#include "OndrixWidgetKit/Display/Views/WidgetViewPieces.h"
#include "OndrixWidgetKit/Model/SelectRelevantNotesFilterIntent.h"
#include "OrvexFoundation/Text/Localization.h"

namespace ondrix {

widgetui::WidgetConfiguration UpcomingNotesWidget::body(WidgetProviderEnvironment environment) const {
    // A local copy lets the content function capture the source instead of `this`. `main` calls
    // `body` on a temporary widget, which is gone by the time the content is drawn.
    const WidgetListSource source = m_source;
    auto provider = std::make_shared<const WidgetNoteListProvider>(source, std::move(environment));
    // The type is spelled out because `intentConfiguration` deduces its entry type from a
    // `std::function`, which a bare lambda would not allow.
    std::function<widgetui::View(const WidgetNoteList &, const widgetui::EnvironmentValues &)> content =
        [source](const WidgetNoteList &entry, const widgetui::EnvironmentValues &environment) {
            widgetui::EnvironmentValues withSource = environment;
            withSource.setValue<WidgetListSourceKey>(source);
            return WidgetView(entry, entry.accentColor().value_or(WidgetColor::defaultAccent())).body(withSource);
        };
    // Sets only the kind and the three provider callbacks; the names and families have to be
    // filled in below.
    widgetui::WidgetConfiguration configuration =
        widgetui::intentConfiguration<SelectRelevantNotesFilterIntent>(kindString(m_kind), provider, content);
    configuration.displayName = orvex::localized(QStringLiteral("widgetextension.upcomingNotesWidgetDisplayName"));
    configuration.description = orvex::localized(QStringLiteral("widgetextension.upcomingNotesWidgetDescription"));
    configuration.supportedFamilies = {WidgetFamily::systemSmall, WidgetFamily::systemMedium, WidgetFamily::systemLarge};
    return configuration;
}

int UpcomingNotesWidget::main(int argc, char **argv) {
    return widgetui::widgetMain([] { return UpcomingNotesWidget().body(); }, argc, argv);
}

} // namespace ondrix
