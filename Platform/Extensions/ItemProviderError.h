#pragma once
#include "OndrixPlatformExport.h"
#include "Platform/Core/Error.h"

namespace platform {

/// Why an item provider could not hand over what was asked of it.
class ONDRIX_PLATFORM_EXPORT ItemProviderError : public Error {
public:
    enum class Case {
        unknown = -1,
        /// The provider has nothing of the requested type.
        itemUnavailable = -1000,
        /// What the provider has cannot be read as the requested kind of object.
        unexpectedValueClass = -1100,
        /// What the provider has cannot be converted to the requested form.
        unavailableCoercion = -1200,
    };

    explicit ItemProviderError(Case errorCase, const QString &detail = {});
    ~ItemProviderError() override;

    [[nodiscard]] Case errorCase() const { return m_case; }
    [[nodiscard]] static QString errorDomain();

private:
    Case m_case;
};

} // namespace platform
