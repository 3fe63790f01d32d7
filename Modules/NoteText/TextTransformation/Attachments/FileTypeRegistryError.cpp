/*
 * Passes orvex::Error a fixed identifying string, the number 0 and a message that ends with the
 * caller's detail.
 */
#include "TextTransformation/Attachments/FileTypeRegistryError.h"

namespace ondrix {

FileTypeRegistryError::FileTypeRegistryError(const QString &detail)
    : orvex::Error(QStringLiteral("ondrix.FileTypeRegistryError"), 0,
                   QStringLiteral("The file types cannot be read: %1").arg(detail)) {}

FileTypeRegistryError::~FileTypeRegistryError() = default;

} // namespace ondrix
