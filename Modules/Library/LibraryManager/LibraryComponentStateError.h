#pragma once
#include "OndrixLibraryExport.h"
#include "Platform/Core/Error.h"

namespace ondrix {

/// A lifecycle step was asked for in a state that does not allow it. The
/// library manager treats it apart from every other failure: it is never
/// wrapped, and one raised by a component ends that step's visits quietly.
class ONDRIX_LIBRARY_EXPORT LibraryComponentStateError : public platform::Error {
public:
    enum class Case { invalidStateTransition };

    explicit LibraryComponentStateError(Case errorCase);
    ~LibraryComponentStateError() override;

    [[nodiscard]] Case errorCase() const { return m_case; }
    [[nodiscard]] QString domain() const override;
    [[nodiscard]] int code() const override;
    [[nodiscard]] QString description() const override;

private:
    Case m_case;
};

} // namespace ondrix
