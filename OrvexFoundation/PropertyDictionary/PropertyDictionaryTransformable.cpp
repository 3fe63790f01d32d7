/*
 * Builds the debug text of a record by demangling its runtime type name, cutting off the scope and
 * appending the platform's description of its dictionary.
 */
#include "OrvexFoundation/PropertyDictionary/PropertyDictionaryTransformable.h"

#include <cxxabi.h>
#include <cstdlib>
#include <memory>
#include "Platform/Values/Value.h"

namespace orvex {

QString unqualifiedTypeName(const std::type_info &type) {
    int status = 0;
    // The demangler allocates the buffer with malloc, so it is released with free; if demangling
    // fails, the raw name is used.
    std::unique_ptr<char, void (*)(void *)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                       std::free);
    QString name = status == 0 && demangled ? QString::fromUtf8(demangled.get()) : QString::fromUtf8(type.name());
    // Drop template arguments before looking for the last scope separator.
    const qsizetype templateStart = name.indexOf(QLatin1Char('<'));
    const QString scoped = templateStart >= 0 ? name.left(templateStart) : name;
    const qsizetype separator = scoped.lastIndexOf(QStringLiteral("::"));
    // Cutting the full name keeps the template arguments: `a::Box<b::C>` gives `Box<b::C>`, not
    // `C>`.
    return separator >= 0 ? name.mid(separator + 2) : name;
}

QString debugDescription(const QString &typeName, const QVariantMap &dictionary) {
    return typeName + QLatin1Char(' ') + platform::valueDescription(dictionary);
}

} // namespace orvex
