#pragma once
#include "OndrixNoteTextExport.h"
#include <QString>
#include "Filter/ContentOwner.h"

namespace ondrix {

/// One note's searchable text, not yet normalised.
struct ONDRIX_NOTE_TEXT_EXPORT SearchIndexEntry {
    ContentOwner contentOwner;
    QString content;
};

} // namespace ondrix
