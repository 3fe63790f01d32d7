#pragma once
#include <QString>
#include "OrvexFoundation/Core/Error.h"

namespace ondrix {

/// A file-type resource that cannot be decoded: not a JSON array, or a
/// member that is missing or of another type.
class FileTypeRegistryError : public orvex::Error {
public:
    explicit FileTypeRegistryError(const QString &detail);
    ~FileTypeRegistryError() override;
};

} // namespace ondrix
