/*
 * Builds shared error objects and derives their domains from C++ types. errorDomain demangles the
 * runtime type name and strips its namespaces, and the header's templates pass the result on to
 * makeError.
 */
#include "OrvexFoundation/Core/MakeError.h"

#include <cxxabi.h>
#include <cstdlib>
#include <memory>

namespace orvex {

ErrorPointer makeError(const QString &domain, int code, const QString &localizedDescription,
                       ErrorPointer underlyingError, const QString &failureReason,
                       const QString &recoverySuggestion) {
    auto error = std::make_shared<Error>(domain, code, localizedDescription);
    error->setUnderlyingError(std::move(underlyingError));
    error->setFailureReason(failureReason);
    error->setRecoverySuggestion(recoverySuggestion);
    return error;
}

QString errorDomain(const std::type_info &type) {
    int status = 0;
    // The demangler allocates its result with malloc, so free must release it. When demangling
    // fails, the mangled name is used instead.
    const std::unique_ptr<char, void (*)(void *)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    const QString name = QString::fromUtf8(status == 0 && demangled ? demangled.get() : type.name());

    // Drop the namespaces, but not the "::" inside template arguments.
    int depth = 0;
    qsizetype start = 0;
    // start moves past each "::" found at depth 0: for "a::B<c::D>" it becomes 3, and the result
    // is "B<c::D>".
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (c == QLatin1Char('<'))
            ++depth;
        else if (c == QLatin1Char('>'))
            --depth;
        else if (depth == 0 && c == QLatin1Char(':') && i + 1 < name.size() && name.at(i + 1) == QLatin1Char(':'))
            start = i + 2;
    }
    return name.mid(start);
}

} // namespace orvex
