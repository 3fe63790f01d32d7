#pragma once
#include "OndrixExchangeExport.h"
#include "OrvexFoundation/Core/Error.h"

namespace ondrix {

/// Why a note could not be converted to or from an outside format.
class ONDRIX_EXCHANGE_EXPORT SectionConversionError : public orvex::Error {
public:
    enum class Case { dataGenerationFailed, stringGenerationFailed, conversionTypeDisallowed };

    explicit SectionConversionError(Case errorCase) : m_case(errorCase) {}
    ~SectionConversionError() override;

    [[nodiscard]] Case errorCase() const { return m_case; }
    [[nodiscard]] QString domain() const override;
    [[nodiscard]] int code() const override;
    [[nodiscard]] QString description() const override;

private:
    Case m_case;
};

} // namespace ondrix
