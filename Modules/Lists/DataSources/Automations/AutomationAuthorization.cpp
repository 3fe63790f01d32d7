/*
 * Lets each automation request through but restricts which callback URLs may open, judging them by
 * scheme alone.
 */
#include "DataSources/Automations/AutomationAuthorization.h"
#include "Automation/AutomationURLParser.h"
#include "Automation/URLComponents.h"

namespace ondrix {

AutomationAuthorization::~AutomationAuthorization() = default;

bool StandardAutomationAuthorization::mayAutomate(const AutomationRequest &) const { return true; }

bool StandardAutomationAuthorization::mayOpenCallback(const QString &url) const {
    const std::optional<URLComponents> components = URLComponents::withString(url);
    if (!components || !components->scheme())
        return false;
    const QString scheme = components->scheme()->toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
           AutomationURLParser::ondrixURLSchemes().contains(scheme);
}

} // namespace ondrix
