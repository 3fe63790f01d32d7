/*
 * Gives decoders a common way to load one object and answer the session exactly once per load: a
 * converted item is delivered, every other outcome moves on.
 */
#include "NSItemProvider/NSItemProviderDecoder.h"

#include "NSItemProvider/NSItemProviderDecodeSession.h"

namespace ondrix {

NSItemProviderDecoder::~NSItemProviderDecoder() = default;

void NSItemProviderDecoder::decodeObject(const NSItemProviderDecodeSessionPtr &session,
                                         platform::ItemProviderObjectClass objectClass, ObjectConverter converter) {
    const platform::ItemProviderPtr &provider = session->provider();
    if (!provider->canLoadObject(objectClass)) {
        session->next();
        return;
    }
    provider->loadObject(objectClass, [session, converter = std::move(converter)](platform::ProvidedItem object,
                                                                                  platform::ErrorPointer error) {
        DecodedNSItemPtr item;
        // The converter runs only on a loaded object, so it need not handle errors or an empty
        // variant; returning null is its way to decline.
        if (!error && !std::holds_alternative<std::monostate>(object))
            item = converter(object);
        if (item)
            session->deliver(std::move(item));
        else
            session->next();
    });
}

} // namespace ondrix
