#pragma once
#include "OndrixLibraryExport.h"
#include "Platform/Core/Error.h"

namespace ondrix {

/// Why a service did not process an update or deletion run. A suspended
/// service answers with `serviceHasBeenSuspended` through the completion
/// handler, and the revision manager then records nothing, so the same
/// changes come again after the service resumed.
class ONDRIX_LIBRARY_EXPORT LibraryComponentError : public platform::Error {
public:
    enum class Case { serviceHasBeenSuspended };

    explicit LibraryComponentError(Case errorCase);
    ~LibraryComponentError() override;

    [[nodiscard]] Case errorCase() const { return m_case; }
    [[nodiscard]] QString domain() const override;
    [[nodiscard]] int code() const override;
    [[nodiscard]] QString description() const override;

    /// A shared value for completion handlers.
    [[nodiscard]] static platform::ErrorPointer serviceHasBeenSuspended();

private:
    Case m_case;
};

} // namespace ondrix
