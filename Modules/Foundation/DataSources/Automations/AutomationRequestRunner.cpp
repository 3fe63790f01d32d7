/*
 * Takes an automation URL through parsing, authorisation and execution, and returns what to open
 * or report afterwards. A failure at any of these steps goes through failedOutcome, which also
 * checks whether the error callback may be opened. Nothing is opened here: the outcome only
 * carries the URL for the caller.
 */
#include "DataSources/Automations/AutomationRequestRunner.h"
#include "Automation/CallbackURL.h"
#include "DataSources/Automations/AutomationAuthorization.h"
#include "DataSources/Automations/Automator.h"
#include "DataSources/Automations/AutomatorError.h"
#include "OrvexFoundation/Logging/Logger.h"

namespace ondrix {

namespace {

// The callback must already contain the reason, since it is passed on as it stands. It lands in
// exactly one of the two URL fields, depending on the authorisation; with no callback both stay
// empty and only the reason is set.
AutomationOutcome failedOutcome(const std::optional<QString> &errorCallback, const QString &reason,
                         const AutomationAuthorization &authorization) {
    AutomationOutcome outcome;
    outcome.reason = reason;
    if (errorCallback) {
        if (authorization.mayOpenCallback(*errorCallback))
            outcome.callbackURL = *errorCallback;
        else
            outcome.refusedCallbackURL = *errorCallback;
    }
    return outcome;
}

} // namespace

AutomationOutcome runAutomationURL(const QString &url, Automator &automator, const AutomationAuthorization &authorization,
                                   const AutomationURLParser &parser,
                                   const std::optional<AutomationURLParser::DefaultValues> &defaultValues) {
    const AutomationURLParser::ParseResult parsed = parser.parse(url, defaultValues);
    if (const auto *failure = std::get_if<AutomationURLParser::Failure>(&parsed))
        return failedOutcome(failure->errorCallbackURL, failure->reason, authorization);

    const AutomationRequest &request = std::get<AutomationURLParser::Success>(parsed).request;
    // Builds the x-error URL only when the request named one; the reason differs from failure to
    // failure, so it is appended at the point of use.
    const auto errorCallback = [&](const QString &reason) -> std::optional<QString> {
        return request.failureCallback ? std::optional(appendingFailureReason(*request.failureCallback, reason))
                                       : std::nullopt;
    };
    // This must stay ahead of automate(), so that a refused request changes nothing.
    if (!authorization.mayAutomate(request)) {
        const QString reason = QStringLiteral("The automation was not authorized.");
        return failedOutcome(errorCallback(reason), reason, authorization);
    }

    QList<Automation::Result> results;
    // Both handlers turn an exception into the same kind of outcome; they differ in where the text
    // comes from, description() or what() read as UTF-8.
    try {
        results = automator.automate(request.automation);
    } catch (const orvex::Error &error) {
        return failedOutcome(errorCallback(error.description()), error.description(), authorization);
    } catch (const std::exception &error) {
        const QString reason = QString::fromUtf8(error.what());
        return failedOutcome(errorCallback(reason), reason, authorization);
    }

    AutomationOutcome outcome;
    outcome.succeeded = true;
    if (!request.successCallback)
        return outcome;
    const QString success = appending(*request.successCallback, results);
    // The authorisation is asked about the finished URL, results included, because that is the
    // string that would be opened.
    if (authorization.mayOpenCallback(success)) {
        outcome.callbackURL = success;
        return outcome;
    }
    // The work is done; what is refused is only the report of it.
    const QString reason = AutomatorError(AutomatorError::Case::unauthorizedCallback).description();
    // Although the automation ran, succeeded stays false here, so a caller must not take this
    // outcome to mean that nothing was changed.
    AutomationOutcome refused = failedOutcome(errorCallback(reason), reason, authorization);
    // Set after failedOutcome because that may have put a refused error callback in this field;
    // the success URL replaces it.
    refused.refusedCallbackURL = success;
    return refused;
}

} // namespace ondrix
