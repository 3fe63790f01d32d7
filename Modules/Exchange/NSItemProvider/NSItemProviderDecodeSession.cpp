/*
 * Takes a provider past a list of decoders until one delivers or the list ends. Decoders answer
 * through `next` or `deliver`, and both routes to a result meet in `finish`, whose atomic flag
 * lets a single one through. That result is then reported on the queue, whichever thread the
 * decoder answered on.
 */
#include "NSItemProvider/NSItemProviderDecodeSession.h"

#include "OrvexFoundation/Logging/Logger.h"

namespace ondrix {

NSItemProviderDecodeSessionPtr NSItemProviderDecodeSession::create(QList<NSItemProviderDecoderPtr> decoders,
                                                                   platform::ItemProviderPtr provider,
                                                                   platform::DispatchQueuePtr queue,
                                                                   Completion completion) {
    return NSItemProviderDecodeSessionPtr(new NSItemProviderDecodeSession(
        std::move(decoders), std::move(provider), std::move(queue), std::move(completion)));
}

// `m_count` reads the member, not the parameter that was moved from, and so relies on `m_decoders`
// being declared before it.
NSItemProviderDecodeSession::NSItemProviderDecodeSession(QList<NSItemProviderDecoderPtr> decoders,
                                                         platform::ItemProviderPtr provider,
                                                         platform::DispatchQueuePtr queue, Completion completion)
    : m_decoders(std::move(decoders)), m_provider(std::move(provider)), m_count(m_decoders.size()),
      m_completion(std::move(completion)), m_queue(std::move(queue)) {}

NSItemProviderDecodeSession::~NSItemProviderDecodeSession() = default;

void NSItemProviderDecodeSession::next() {
    if (m_finished.load()) {
        orvex::Log().error([&] { return QStringLiteral("Decoder gave up a finished session for ") + m_provider->description(); });
        return;
    }
    // The position moves before the decoder is called: a decoder that gives
    // up at once calls back into `next()` from inside `decode`.
    const qsizetype index = m_current.load();
    // With two decoders, indexes 0 and 1 are asked in turn; the third call finds index 2 and
    // finishes without an item.
    if (index < m_count) {
        m_current.store(index + 1);
        // Passing shared ownership lets a decoder keep the session alive while its load is
        // pending.
        m_decoders.at(index)->decode(shared_from_this());
        return;
    }
    if (!finish(nullptr))
        return;
}

void NSItemProviderDecodeSession::deliver(DecodedNSItemPtr item) {
    if (!finish(std::move(item)))
        orvex::Log().error([&] { return QStringLiteral("Decoder delivered to a finished session for ") + m_provider->description(); });
}

bool NSItemProviderDecodeSession::finish(DecodedNSItemPtr item) {
    // The first caller sees false and goes on; a later one sees true, and its item is dropped.
    if (m_finished.exchange(true))
        return false;
    // `self` keeps the session alive until the queue runs the block, and `mutable` allows the
    // captured item to be moved out.
    m_queue->async([self = shared_from_this(), item = std::move(item)]() mutable {
        if (!item)
            orvex::Log().trace([&] { return QStringLiteral("Couldn't decode ") + self->m_provider->description(); });
        // The completion is released once called: it holds whoever waits for
        // this session, and nothing more will be reported.
        Completion completion = std::move(self->m_completion);
        self->m_completion = nullptr;
        if (completion)
            completion(self, std::move(item));
    });
    return true;
}

} // namespace ondrix
