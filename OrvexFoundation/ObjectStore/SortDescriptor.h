#pragma once
#include "OrvexFoundationExport.h"
#include <QString>

namespace orvex {

/// Order by one attribute: nil first when ascending, text by code point,
/// numbers and dates by value.
struct ORVEX_FOUNDATION_EXPORT SortDescriptor {
    QString key;
    bool ascending = true;
};

} // namespace orvex
