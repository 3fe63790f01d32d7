#pragma once
#include "OndrixNoteTextExport.h"
#include <QString>
#include "OrvexFoundation/Core/Error.h"

namespace ondrix {

/// Widget data that holds no table: malformed JSON, a missing or mistyped
/// member, an unknown alignment, an unreadable cell text, or a table that is
/// negative or larger than a table may be.
class ONDRIX_NOTE_TEXT_EXPORT TableWidgetDataError : public orvex::Error {
public:
    explicit TableWidgetDataError(const QString &detail);
    ~TableWidgetDataError() override;
};

} // namespace ondrix
