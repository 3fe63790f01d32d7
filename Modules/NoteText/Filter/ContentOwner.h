#pragma once
#include "OndrixNoteTextExport.h"
#include <QString>

namespace ondrix {

/// The note a row of the search index belongs to, with its project.
struct ONDRIX_NOTE_TEXT_EXPORT ContentOwner {
    QString documentIdentifier;
    QString sectionIdentifier;
    friend bool operator==(const ContentOwner &, const ContentOwner &) = default;
};

} // namespace ondrix
