#include "OrvexFoundation/Merging/MergeEquality.h"

#include "Platform/Values/Value.h"

namespace orvex::detail {

bool mergeVariantsEqual(const QVariant &a, const QVariant &b) {
    return platform::valuesEqual(a, b);
}

bool mergeDictionariesEqual(const QVariantMap &a, const QVariantMap &b) {
    return platform::dictionariesEqual(a, b);
}

} // namespace orvex::detail
