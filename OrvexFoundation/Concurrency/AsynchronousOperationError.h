#pragma once
#include "OrvexFoundationExport.h"
#include "OrvexFoundation/Core/Error.h"

namespace orvex {

/// Why an asynchronous operation ended without doing (all of) its work.
class ORVEX_FOUNDATION_EXPORT AsynchronousOperationError : public Error {
public:
    enum class Case {
        interrupted,   // `interrupt()` stopped it
        cancelled,     // it was cancelled before it began
    };

    explicit AsynchronousOperationError(Case errorCase);
    ~AsynchronousOperationError() override;

    [[nodiscard]] Case errorCase() const { return m_case; }
    [[nodiscard]] QString domain() const override;
    [[nodiscard]] int code() const override;
    [[nodiscard]] QString description() const override;

    /// Shared values for completion handlers.
    static ErrorPointer interrupted();
    static ErrorPointer cancelled();

private:
    Case m_case;
};

} // namespace orvex
