#pragma once
#include "OndrixExchangeExport.h"

namespace ondrix {

/// Something that can end what it writes with the made-with footer.
class ONDRIX_EXCHANGE_EXPORT AdvertisementPresenter {
public:
    virtual ~AdvertisementPresenter();
    [[nodiscard]] virtual bool includeAdvertisement() const = 0;
    virtual void setIncludeAdvertisement(bool includeAdvertisement) = 0;
};

} // namespace ondrix
