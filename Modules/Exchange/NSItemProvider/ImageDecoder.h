#pragma once
#include "OndrixExchangeExport.h"
#include "NSItemProvider/NSItemProviderDecoder.h"

namespace ondrix {

/// Decodes a shared image. The image types are tried one at a time in their
/// fixed order; for the first the provider has, a readable file named by
/// the provider's file URL is handed on byte for byte as `DecodedData`,
/// otherwise the provider's image or image data becomes `DecodedImage`.
/// Data that is no image is never unarchived (see DataDecoder).
class ONDRIX_EXCHANGE_EXPORT ImageDecoder final : public NSItemProviderDecoder {
public:
    ImageDecoder() = default;
    void decode(const NSItemProviderDecodeSessionPtr &session) const override;
};

} // namespace ondrix
