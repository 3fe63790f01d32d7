#pragma once
#include "OndrixExchangeExport.h"
#include "NSItemProvider/NSItemProviderDecoder.h"

namespace ondrix {

/// Decodes plain text: UTF-8 bytes (an empty text too) or a non-empty text
/// item of the plain-text type become a plain attributed string.
class ONDRIX_EXCHANGE_EXPORT PlainStringDecoder final : public NSItemProviderDecoder {
public:
    PlainStringDecoder() = default;
    void decode(const NSItemProviderDecodeSessionPtr &session) const override;
};

} // namespace ondrix
