#pragma once
#include "OndrixExchangeExport.h"
#include "NSItemProvider/NSItemProviderDecoder.h"

namespace ondrix {

/// Decodes a shared file: the file representation of the provider's first
/// type becomes `DecodedData` with its bytes, that type and the file's name
/// (a made-up name when the file has none). Data of the generic image type
/// is never unarchived: archived objects from another program are not
/// trusted, so such data stays data.
class ONDRIX_EXCHANGE_EXPORT DataDecoder final : public NSItemProviderDecoder {
public:
    DataDecoder() = default;
    void decode(const NSItemProviderDecodeSessionPtr &session) const override;
};

} // namespace ondrix
