#pragma once
#include "OndrixExchangeExport.h"
#include "NSItemProvider/NSItemProviderDecoder.h"

namespace ondrix {

/// Decodes copied note text: the note-text type's data, a JSON object, becomes
/// `DecodedSection` with that dictionary as read.
class ONDRIX_EXCHANGE_EXPORT SectionDecoder final : public NSItemProviderDecoder {
public:
    SectionDecoder() = default;
    void decode(const NSItemProviderDecodeSessionPtr &session) const override;
};

} // namespace ondrix
