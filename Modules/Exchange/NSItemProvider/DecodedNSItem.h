#pragma once
#include "OndrixExchangeExport.h"
#include <memory>

namespace ondrix {

/// What a decoder makes of one item provider. The kinds (`DecodedString`,
/// `DecodedURL`, `DecodedData`, `DecodedImage`, `DecodedSection`) are told
/// apart by their dynamic type: `itemAs<DecodedURL>(item)`.
class ONDRIX_EXCHANGE_EXPORT DecodedNSItem {
public:
    virtual ~DecodedNSItem();

protected:
    DecodedNSItem() = default;
    DecodedNSItem(const DecodedNSItem &) = default;
    DecodedNSItem &operator=(const DecodedNSItem &) = default;
};

using DecodedNSItemPtr = std::shared_ptr<const DecodedNSItem>;

/// The item as the given kind, or null when it is of another kind.
template <typename Kind>
[[nodiscard]] const Kind *itemAs(const DecodedNSItemPtr &item) {
    return dynamic_cast<const Kind *>(item.get());
}

} // namespace ondrix
