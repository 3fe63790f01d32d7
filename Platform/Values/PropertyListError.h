#pragma once
#include "OndrixPlatformExport.h"
#include <QString>
#include "Platform/Core/Error.h"

namespace platform {

/// A property list that cannot be read or written: malformed data, a value
/// that has no property-list form, or a file that cannot be read or replaced.
class ONDRIX_PLATFORM_EXPORT PropertyListError : public Error {
public:
    enum class Case {
        malformed,        ///< the data is not a property list we can read
        unsupportedValue, ///< the value (or something inside it) has no property-list form
        readFailed,       ///< the file could not be read
        writeFailed,      ///< the file could not be written
    };

    PropertyListError(Case errorCase, const QString &detail);
    ~PropertyListError() override;

    [[nodiscard]] Case errorCase() const { return m_case; }
    /// What went wrong, without the leading sentence of the description.
    [[nodiscard]] QString detail() const { return m_detail; }

private:
    Case m_case;
    QString m_detail;
};

} // namespace platform
