/*
 * Takes an automation URL from text to outcome in two stages. Admission parses it and asks the
 * authorization about the request and its callbacks; running hands the request to the automator
 * and adds the results to the success callback. Failures of both stages are built by
 * `failedOutcome`. No callback is opened here: the outcome names the URL to open or the one
 * refused, and acting on it is left to the caller.
 */
#include "DataSources/Automations/AutomationRequestRunner.h"
#include "Automation/CallbackURL.h"
#include "DataSources/Automations/AutomationAuthorization.h"
#include "DataSources/Automations/Automator.h"
#include "DataSources/Automations/AutomatorError.h"
#include "OrvexFoundation/Logging/Logger.h"

namespace ondrix {

namespace {

// The reason is recorded with or without a callback. An error callback lands in exactly one of two
// fields, depending on the authorization; without one, neither is set here.
AutomationOutcome failedOutcome(const std::optional<QString> &errorCallback, const QString &reason,
                         const AutomationAuthorization &authorization) {
    AutomationOutcome outcome;
    outcome.reason = reason;
    if (errorCallback) {
        // Judged here as well as during admission, because parse failures and unauthorized
        // requests arrive before admission has looked at the failure callback.
        if (authorization.mayOpenCallback(*errorCallback))
            outcome.callbackURL = *errorCallback;
        else
            outcome.refusedCallbackURL = *errorCallback;
    }
    return outcome;
}

} // namespace

namespace {

// The reason becomes part of the URL first, so the authorization later judges the URL in the form
// that would be opened.
std::optional<QString> errorCallback(const AutomationRequest &request, const QString &reason) {
    return request.failureCallback ? std::optional(appendingFailureReason(*request.failureCallback, reason))
                                   : std::nullopt;
}

} // namespace

AutomationOutcome failedAutomation(const AutomationRequest &request, const QString &reason,
                                   const AutomationAuthorization &authorization) {
    return failedOutcome(errorCallback(request, reason), reason, authorization);
}

// The result holds a request only when all checks pass; otherwise `refusal` is filled and
// `request` stays empty, which is what callers test.
AutomationAdmission admitAutomationURL(const QString &url, const AutomationAuthorization &authorization,
                                       const AutomationURLParser &parser,
                                       const std::optional<AutomationURLParser::DefaultValues> &defaultValues) {
    AutomationAdmission admission;
    const AutomationURLParser::ParseResult parsed = parser.parse(url, defaultValues);
    if (const auto *failure = std::get_if<AutomationURLParser::Failure>(&parsed)) {
        // There is no request after a failed parse, so the parser's own error callback is used as
        // it stands, with no reason appended here.
        admission.refusal = failedOutcome(failure->errorCallbackURL, failure->reason, authorization);
        return admission;
    }
    const AutomationRequest &request = std::get<AutomationURLParser::Success>(parsed).request;
    if (!authorization.mayAutomate(request)) {
        admission.refusal = failedAutomation(request, QStringLiteral("The automation was not authorized."), authorization);
        return admission;
    }
    // Results are added to the query of the success callback, never to its
    // scheme: what may be opened is known before the work is done.
    const QString refusedReason = AutomatorError(AutomatorError::Case::unauthorizedCallback).description();
    if (request.successCallback && !authorization.mayOpenCallback(*request.successCallback)) {
        admission.refusal = failedAutomation(request, refusedReason, authorization);
        // Replaces a refused failure callback that `failedAutomation` may have recorded, so the
        // success callback is the one reported. A permitted failure callback stays in
        // `callbackURL`.
        admission.refusal.refusedCallbackURL = *request.successCallback;
        return admission;
    }
    if (request.failureCallback && !authorization.mayOpenCallback(*request.failureCallback)) {
        // The refused URL needs no separate assignment: `failedOutcome` judges this same callback,
        // with the reason appended, and records it if refused.
        admission.refusal = failedAutomation(request, refusedReason, authorization);
        return admission;
    }
    // Copied, since `request` refers into `parsed`, which ends with this function.
    admission.request = request;
    return admission;
}

// Expects a request that admission let through: `mayAutomate` is not asked again.
AutomationOutcome runAdmittedAutomation(const AutomationRequest &request, Automator &automator,
                                        const AutomationAuthorization &authorization) {
    QList<Automation::Result> results;
    try {
        // `results` is assigned only when the whole automation returns, so a throw part-way
        // reports no results of earlier steps. Exceptions of other types than the two caught pass
        // on to the caller.
        results = automator.automate(request.automation);
    } catch (const orvex::Error &error) {
        return failedAutomation(request, error.description(), authorization);
    } catch (const std::exception &error) {
        return failedAutomation(request, QString::fromUtf8(error.what()), authorization);
    }

    AutomationOutcome outcome;
    outcome.succeeded = true;
    if (!request.successCallback)
        return outcome;
    const QString success = appending(*request.successCallback, results);
    if (authorization.mayOpenCallback(success)) {
        outcome.callbackURL = success;
        return outcome;
    }
    // Admitted, so this cannot happen with an authorisation that judges by
    // scheme; one that judges the whole URL still never opens it.
    const QString reason = AutomatorError(AutomatorError::Case::unauthorizedCallback).description();
    // The automation has already run at this point and its effects stay, yet the outcome is built
    // as a failure and the success URL is reported as refused.
    AutomationOutcome refused = failedAutomation(request, reason, authorization);
    refused.refusedCallbackURL = success;
    return refused;
}

AutomationOutcome runAutomationURL(const QString &url, Automator &automator, const AutomationAuthorization &authorization,
                                   const AutomationURLParser &parser,
                                   const std::optional<AutomationURLParser::DefaultValues> &defaultValues) {
    const AutomationAdmission admission = admitAutomationURL(url, authorization, parser, defaultValues);
    // Without a request the automator is never called, so a refused URL changes nothing through
    // it.
    if (!admission.request)
        return admission.refusal;
    return runAdmittedAutomation(*admission.request, automator, authorization);
}

} // namespace ondrix
