#pragma once
#include "OndrixPlatformExport.h"
#include <QString>
#include "Platform/Core/Error.h"

namespace platform {

/// JSON text that cannot be read, or a value that cannot be written as JSON.
class ONDRIX_PLATFORM_EXPORT JsonError : public Error {
public:
    enum class Case {
        malformed,        ///< the text is not JSON
        unexpectedType,   ///< valid JSON, but not the kind of value the caller asked for
        unsupportedValue, ///< the value (or something inside it) has no JSON form
    };

    JsonError(Case errorCase, const QString &detail);
    ~JsonError() override;

    [[nodiscard]] Case errorCase() const { return m_case; }
    [[nodiscard]] QString detail() const { return m_detail; }

private:
    Case m_case;
    QString m_detail;
};

} // namespace platform
