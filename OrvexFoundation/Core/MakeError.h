#pragma once
#include "OrvexFoundationExport.h"
#include <QString>
#include <type_traits>
#include <typeinfo>
#include "OrvexFoundation/Core/Error.h"

namespace orvex {

/// An error reported by a component about itself. The domain is the
/// reporting object's class name (without namespaces), so that errors of one
/// component share a domain; the code is the component's own.
ORVEX_FOUNDATION_EXPORT ErrorPointer makeError(const QString &domain, int code, const QString &localizedDescription,
                       ErrorPointer underlyingError = nullptr, const QString &failureReason = {},
                       const QString &recoverySuggestion = {});

/// The class name of a type as an error domain: "LibraryManager" for
/// `ondrix::LibraryManager`.
ORVEX_FOUNDATION_EXPORT QString errorDomain(const std::type_info &type);

template <typename Object>
    requires std::is_class_v<Object>
ErrorPointer makeError(const Object &object, int code, const QString &localizedDescription,
                       ErrorPointer underlyingError = nullptr, const QString &failureReason = {},
                       const QString &recoverySuggestion = {}) {
    return makeError(errorDomain(typeid(object)), code, localizedDescription, std::move(underlyingError),
                     failureReason, recoverySuggestion);
}

template <typename Object>
    requires std::is_class_v<Object>
ErrorPointer makeError(const Object *object, int code, const QString &localizedDescription,
                       ErrorPointer underlyingError = nullptr, const QString &failureReason = {},
                       const QString &recoverySuggestion = {}) {
    return makeError(object ? errorDomain(typeid(*object)) : errorDomain(typeid(Object)), code,
                     localizedDescription, std::move(underlyingError), failureReason, recoverySuggestion);
}

} // namespace orvex
