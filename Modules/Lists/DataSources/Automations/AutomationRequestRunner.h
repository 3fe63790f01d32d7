#pragma once
#include "OndrixListsExport.h"
#include <QString>
#include <optional>
#include "Automation/AutomationURLParser.h"

namespace ondrix {

class AutomationAuthorization;
class Automator;

/// One automation URL from start to end: parsed, authorised, carried out,
/// and answered with the callback to open.
struct ONDRIX_LISTS_EXPORT AutomationOutcome {
    bool succeeded = false;
    /// The callback to open (x-success with the results, or x-error with
    /// the reason); none when the request named none or it may not be opened.
    std::optional<QString> callbackURL;
    /// Why it failed; empty on success.
    QString reason;
    /// A callback the request named that the authorisation refused.
    std::optional<QString> refusedCallbackURL;
};

/// A link looked at before any of it runs: the request to carry out, or
/// the outcome that refuses it.
struct ONDRIX_LISTS_EXPORT AutomationAdmission {
    std::optional<AutomationRequest> request;
    /// Set when `request` is none.
    AutomationOutcome refusal;
};

/// Parses the URL and asks the authorisation, touching no library: a link
/// that does not parse, may not be automated or names a callback that may
/// not be opened (x-success or x-error) is refused here, before its action
/// could run, so that a caller who tries again makes no duplicates. The
/// refusal is reported through the error callback when that one may be
/// opened. Never throws.
[[nodiscard]] ONDRIX_LISTS_EXPORT AutomationAdmission admitAutomationURL(const QString &url, const AutomationAuthorization &authorization,
                                                     const AutomationURLParser &parser = AutomationURLParser(),
                                                     const std::optional<AutomationURLParser::DefaultValues> &defaultValues = std::nullopt);

/// Runs an admitted request's automation and builds its callback; an error
/// becomes a failure reported through the error callback. Never throws.
[[nodiscard]] ONDRIX_LISTS_EXPORT AutomationOutcome runAdmittedAutomation(const AutomationRequest &request, Automator &automator,
                                                      const AutomationAuthorization &authorization);

/// The failure of an admitted request for a reason met after its action
/// (a save that could not be written, say): reported through its error
/// callback when that one may be opened.
[[nodiscard]] ONDRIX_LISTS_EXPORT AutomationOutcome failedAutomation(const AutomationRequest &request, const QString &reason,
                                                 const AutomationAuthorization &authorization);

/// `admitAutomationURL`, then `runAdmittedAutomation`. Never throws.
[[nodiscard]] ONDRIX_LISTS_EXPORT AutomationOutcome runAutomationURL(const QString &url, Automator &automator,
                                                 const AutomationAuthorization &authorization,
                                                 const AutomationURLParser &parser = AutomationURLParser(),
                                                 const std::optional<AutomationURLParser::DefaultValues> &defaultValues = std::nullopt);

} // namespace ondrix
