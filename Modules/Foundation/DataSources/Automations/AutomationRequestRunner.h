#pragma once
#include <QString>
#include <optional>
#include "Automation/AutomationURLParser.h"

namespace ondrix {

class AutomationAuthorization;
class Automator;

/// One automation URL from start to end: parsed, authorised, carried out,
/// and answered with the callback to open.
struct AutomationOutcome {
    bool succeeded = false;
    /// The callback to open (x-success with the results, or x-error with
    /// the reason); none when the request named none or it may not be opened.
    std::optional<QString> callbackURL;
    /// Why it failed; empty on success.
    QString reason;
    /// A callback the request named that the authorisation refused.
    std::optional<QString> refusedCallbackURL;
};

/// Parses the URL, asks the authorisation, runs the automator and builds the
/// callback. A success callback the authorisation refuses turns the outcome
/// into a failure reported through the error callback (when that one may be
/// opened). Never throws.
[[nodiscard]] AutomationOutcome runAutomationURL(const QString &url, Automator &automator,
                                                 const AutomationAuthorization &authorization,
                                                 const AutomationURLParser &parser = AutomationURLParser(),
                                                 const std::optional<AutomationURLParser::DefaultValues> &defaultValues = std::nullopt);

} // namespace ondrix
