/*
 * Builds the empty state as a tree of view values: `body` asks `messageKey` for a localisation
 * key, looks the text up and stacks it under the icon. The view stores no text, so the message
 * follows the environment passed to each call, while the icon's length and the font come from the
 * constructor.
 */
#include "OndrixWidgetKit/Display/Views/NoNotesView.h"

#include "OndrixWidgetKit/Display/Views/WidgetAssets.h"
#include "OndrixWidgetKit/Display/Views/WidgetViewPieces.h"
#include "OrvexFoundation/Text/Localization.h"

namespace ondrix {

using widgetui::View;

QString NoNotesView::messageKey(const widgetui::EnvironmentValues &environment) {
    // The family matters only for the `upcoming` source; another source gets the general label
    // even in the small family. An environment without a source reads as `upcoming`.
    if (environment.value<WidgetListSourceKey>().sourceCase() != WidgetListSource::Case::upcoming)
        return QStringLiteral("widgetextension.noNotesLabel");
    return environment.family == WidgetFamily::systemSmall ? QStringLiteral("widgetextension.noUpcomingNotesLabelShort")
                                                           : QStringLiteral("widgetextension.noUpcomingNotesLabel");
}

View NoNotesView::body(const widgetui::EnvironmentValues &environment) const {
    const View icon = View::image(widgetassets::applicationIcon())
                          .resizable()
                          .frame(m_iconLength, m_iconLength)
                          .role(QStringLiteral("applicationIcon"));
    const View message = View::text(orvex::localized(messageKey(environment)))
                             .foregroundColor(widgetassets::styleKitAccentColor())
                             .font(m_font)
                             .multilineTextAlignment(widgetui::TextAlignment::center)
                             .role(QStringLiteral("noNotesMessage"));
    return View::vStack(widgetui::HorizontalAlignment::center, std::nullopt, {icon, message})
        .frameFilling()
        .background(widgetassets::noteBackground())
        .role(QStringLiteral("noNotes"));
}

} // namespace ondrix
