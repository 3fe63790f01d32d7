#pragma once
#include "OndrixListsExport.h"
#include <QString>
#include "OrvexFoundation/Core/Error.h"

namespace ondrix {

/// Why an automation could not be carried out. The description depends on
/// the case alone: it is what reaches the caller's error callback, so the
/// detail (which kind of target was missing) stays for logs and tests.
class ONDRIX_LISTS_EXPORT AutomatorError : public orvex::Error {
public:
    enum class Case { targetNotFound, templateNotFound, unauthorizedCallback };
    explicit AutomatorError(Case errorCase, QString detail = {}) : m_case(errorCase), m_detail(std::move(detail)) {}
    [[nodiscard]] Case errorCase() const { return m_case; }
    [[nodiscard]] const QString &detail() const { return m_detail; }
    [[nodiscard]] QString description() const override;

private:
    Case m_case;
    QString m_detail;
};

} // namespace ondrix
