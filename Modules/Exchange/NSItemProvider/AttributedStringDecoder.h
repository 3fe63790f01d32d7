#pragma once
#include "OndrixExchangeExport.h"
#include "NSItemProvider/NSItemProviderDecoder.h"

namespace ondrix {

/// Decodes shared text: the readable types of attributed text, then any
/// text, one at a time in that order. Formatted bytes are read by the
/// document reader; other bytes that are UTF-8 become plain text (an empty
/// text too); a text item becomes plain text when it is not empty.
class ONDRIX_EXCHANGE_EXPORT AttributedStringDecoder final : public NSItemProviderDecoder {
public:
    AttributedStringDecoder() = default;
    void decode(const NSItemProviderDecodeSessionPtr &session) const override;
};

} // namespace ondrix
