#pragma once
#include "OndrixExchangeExport.h"
#include "NSItemProvider/NSItemProviderDecoder.h"

namespace ondrix {

/// Decodes a shared link. A local file it names becomes `DecodedData` with
/// the file's bytes; a link becomes `DecodedURL`, with the provider's text as
/// its label when that differs from the link itself. A file that cannot be
/// read is treated as a link.
class ONDRIX_EXCHANGE_EXPORT URLDecoder final : public NSItemProviderDecoder {
public:
    URLDecoder() = default;
    void decode(const NSItemProviderDecodeSessionPtr &session) const override;
};

} // namespace ondrix
