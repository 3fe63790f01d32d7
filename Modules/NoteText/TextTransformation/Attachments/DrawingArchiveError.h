#pragma once
#include "OndrixNoteTextExport.h"
#include <QString>
#include "OrvexFoundation/Core/Error.h"

namespace ondrix {

/// A drawing file that cannot be written.
class ONDRIX_NOTE_TEXT_EXPORT DrawingArchiveError : public orvex::Error {
public:
    explicit DrawingArchiveError(const QString &detail);
    ~DrawingArchiveError() override;
};

} // namespace ondrix
