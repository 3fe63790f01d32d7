/*
 * Looks up the extension in the shared type registry and passes its answer on unchanged, absence
 * included.
 */
#include "Models/TypeIdentifierExtensions.h"

#include "Platform/TypeIdentifiers/TypeIdentifierRegistry.h"

namespace ondrix {

std::optional<QString> preferredFilenameExtension(const QString &typeIdentifier) {
    return platform::TypeIdentifierRegistry::shared().namingFilenameExtension(typeIdentifier);
}

} // namespace ondrix
