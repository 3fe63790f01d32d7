#pragma once
#include "NSItemProvider/NSItemProviderDecoder.h"

namespace ondrix {

/// Decodes copied note text: the note-text type's data, a JSON object, becomes
/// `DecodedSection` with that dictionary as read.
class SectionDecoder final : public NSItemProviderDecoder {
public:
    SectionDecoder() = default;
    void decode(const NSItemProviderDecodeSessionPtr &session) const override;
};

} // namespace ondrix
