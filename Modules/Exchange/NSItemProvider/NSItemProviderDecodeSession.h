#pragma once
#include "OndrixExchangeExport.h"
#include <QList>
#include <atomic>
#include <functional>
#include <memory>
#include "NSItemProvider/DecodedNSItem.h"
#include "NSItemProvider/NSItemProviderDecoder.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Extensions/ItemProvider.h"

namespace ondrix {

/// Decodes one item provider: offers it to the decoders one after another,
/// in list order, each only after its predecessor gave up; the first that
/// delivers wins. The completion is called exactly once, on `queue`, with
/// the item or, when every decoder gave up, with none.
///
/// Only one decoder of a session is active at a time, so the session needs
/// no lock for its position; later decoders are asked on whatever thread
/// the one before gave up on. A decoder that wrongly delivers or gives up a
/// second time is ignored (and logged), so the completion still runs once.
class ONDRIX_EXCHANGE_EXPORT NSItemProviderDecodeSession : public std::enable_shared_from_this<NSItemProviderDecodeSession> {
public:
    using Completion = std::function<void(const NSItemProviderDecodeSessionPtr &session, DecodedNSItemPtr item)>;

    /// Stores the fields; starts nothing.
    static NSItemProviderDecodeSessionPtr create(QList<NSItemProviderDecoderPtr> decoders,
                                                 platform::ItemProviderPtr provider, platform::DispatchQueuePtr queue,
                                                 Completion completion);
    ~NSItemProviderDecodeSession();

    [[nodiscard]] const QList<NSItemProviderDecoderPtr> &decoders() const { return m_decoders; }
    [[nodiscard]] const platform::ItemProviderPtr &provider() const { return m_provider; }
    [[nodiscard]] qsizetype count() const { return m_count; }
    [[nodiscard]] const platform::DispatchQueuePtr &queue() const { return m_queue; }
    /// The index of the next decoder to try: the number asked so far.
    [[nodiscard]] qsizetype current() const { return m_current.load(); }

    /// Starts decoding: the same as `next()`.
    void run() { next(); }
    /// Offers the provider to the next decoder on the calling thread, or,
    /// when all have been tried, finishes with no item.
    void next();
    /// Finishes with the item.
    void deliver(DecodedNSItemPtr item);

private:
    NSItemProviderDecodeSession(QList<NSItemProviderDecoderPtr> decoders, platform::ItemProviderPtr provider,
                                platform::DispatchQueuePtr queue, Completion completion);
    /// Hands the result to the queue once; false when the session had finished.
    bool finish(DecodedNSItemPtr item);

    const QList<NSItemProviderDecoderPtr> m_decoders;
    const platform::ItemProviderPtr m_provider;
    const qsizetype m_count;
    Completion m_completion;
    const platform::DispatchQueuePtr m_queue;
    std::atomic<qsizetype> m_current = 0;
    std::atomic_bool m_finished = false;
};

} // namespace ondrix
