#include "Core/CaughtError.h"

#include <exception>
#include <memory>

namespace ondrix {

platform::ErrorPointer caughtError() {
    const std::exception_ptr exception = std::current_exception();
    try {
        std::rethrow_exception(exception);
    } catch (const platform::Error &error) {
        // The exception object lives as long as an exception_ptr refers to it,
        // so the error keeps its dynamic type without a copy.
        const auto owner = std::make_shared<std::exception_ptr>(exception);
        return platform::ErrorPointer(owner, &error);
    } catch (const std::exception &error) {
        return std::make_shared<const platform::Error>(QStringLiteral("std::exception"), 0,
                                                       QString::fromUtf8(error.what()));
    }
}

} // namespace ondrix
