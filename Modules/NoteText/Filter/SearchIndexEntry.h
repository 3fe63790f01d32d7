#pragma once
#include <QString>
#include "Filter/ContentOwner.h"

namespace ondrix {

/// One note's searchable text, not yet normalised.
struct SearchIndexEntry {
    ContentOwner contentOwner;
    QString content;
};

} // namespace ondrix
