#pragma once
#include "OndrixExchangeExport.h"
#include <QString>
#include "OrvexFoundation/Core/Error.h"

namespace ondrix {

/// Why an automation URL was refused; the description is the text the
/// caller's error callback receives as its reason.
class ONDRIX_EXCHANGE_EXPORT AutomationURLParserError : public orvex::Error {
public:
    enum class Case {
        invalidURL,
        schemeIsNotOndrix,
        hostIsNotXCallbackURL,
        unsupportedAction,
        noTargetFound,
        emptyAttachmentData,
        unsupportedAttachmentEncoding,
        missingAttachmentFilename,
    };
    explicit AutomationURLParserError(Case errorCase) : m_case(errorCase) {}
    [[nodiscard]] Case errorCase() const { return m_case; }
    [[nodiscard]] QString description() const override;

private:
    Case m_case;
};

} // namespace ondrix
