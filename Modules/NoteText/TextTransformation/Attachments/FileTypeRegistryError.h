#pragma once
#include "OndrixNoteTextExport.h"
#include <QString>
#include "OrvexFoundation/Core/Error.h"

namespace ondrix {

/// A file-type resource that cannot be decoded: not a JSON array, or a
/// member that is missing or of another type.
class ONDRIX_NOTE_TEXT_EXPORT FileTypeRegistryError : public orvex::Error {
public:
    explicit FileTypeRegistryError(const QString &detail);
    ~FileTypeRegistryError() override;
};

} // namespace ondrix
