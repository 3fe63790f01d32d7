#pragma once
#include "OndrixExchangeExport.h"
#include <QList>
#include <functional>
#include <memory>
#include "NSItemProvider/DecodedNSItem.h"
#include "Platform/Extensions/ItemProvider.h"

namespace ondrix {

class NSItemProviderDecodeSession;
using NSItemProviderDecodeSessionPtr = std::shared_ptr<NSItemProviderDecodeSession>;

/// One way of decoding an item provider. Decoders keep no state: one
/// instance serves any number of sessions at the same time.
class ONDRIX_EXCHANGE_EXPORT NSItemProviderDecoder {
public:
    virtual ~NSItemProviderDecoder();

    /// Starts decoding the session's provider and returns at once. Later the
    /// decoder does exactly one of two things: it hands one item to
    /// `session->deliver(…)`, or it gives the provider up with
    /// `session->next()`.
    virtual void decode(const NSItemProviderDecodeSessionPtr &session) const = 0;

protected:
    NSItemProviderDecoder() = default;

    using ObjectConverter = std::function<DecodedNSItemPtr(const platform::ProvidedItem &object)>;
    /// Loads an object of the class from the provider and delivers what
    /// `converter` makes of it; moves on when the provider has no such
    /// object, the load fails, or the converter gives nothing.
    static void decodeObject(const NSItemProviderDecodeSessionPtr &session, platform::ItemProviderObjectClass objectClass,
                             ObjectConverter converter);
};

using NSItemProviderDecoderPtr = std::shared_ptr<const NSItemProviderDecoder>;

} // namespace ondrix
