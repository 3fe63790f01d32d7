#include "Models/TypeIdentifierExtensions.h"

#include "Platform/TypeIdentifiers/TypeIdentifierRegistry.h"

namespace ondrix {

std::optional<QString> preferredFilenameExtension(const QString &typeIdentifier) {
    const auto &registry = platform::TypeIdentifierRegistry::shared();
    if (std::optional<QString> extension = registry.preferredFilenameExtension(typeIdentifier))
        return extension;
    // A blob still needs a telling name where the type itself declares no
    // extension: any text is stored as ".txt", a flat rich-text package as
    // the package it flattens.
    const QString type = typeIdentifier.toLower();
    if (type == QLatin1String("public.text") || registry.conforms(type, QStringLiteral("public.plain-text")))
        return QStringLiteral("txt");
    if (type == QLatin1String("com.apple.flat-rtfd"))
        return QStringLiteral("rtfd");
    return std::nullopt;
}

} // namespace ondrix
