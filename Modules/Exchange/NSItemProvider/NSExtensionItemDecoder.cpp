/*
 * Decodes several attachments side by side and reports their items together. `create` builds the
 * sessions and ties each to its position, `run` starts them, and their completions come back
 * through `sessionDidFinish`, which stores and counts. The last of them leads to `complete`, which
 * breaks the ownership cycle between this object and its sessions and calls the completion.
 */
#include "NSItemProvider/NSExtensionItemDecoder.h"

#include "OrvexFoundation/Logging/Logger.h"

namespace ondrix {

NSExtensionItemDecoderPtr NSExtensionItemDecoder::create(const QList<platform::ItemProviderPtr> &attachments,
                                                         QList<NSItemProviderDecoderPtr> decoders,
                                                         platform::DispatchQueuePtr queue, Completion completion) {
    // `queue` is copied here, not moved, because the loop below still passes it to each session.
    NSExtensionItemDecoderPtr decoder(new NSExtensionItemDecoder(std::move(decoders), queue, std::move(completion)));
    for (qsizetype index = 0; index < attachments.size(); ++index) {
        // Each session holds the item decoder until it has reported; the
        // item decoder lets its sessions go once it has completed.
        decoder->m_sessions.append(NSItemProviderDecodeSession::create(
            decoder->m_decoders, attachments.at(index), queue,
            [decoder, index](const NSItemProviderDecodeSessionPtr &, DecodedNSItemPtr item) {
                decoder->sessionDidFinish(index, std::move(item));
            }));
    }
    decoder->m_sessionCount = decoder->m_sessions.size();
    // An empty slot per attachment lets results come in any order: if the third of three finishes
    // first, it fills slot 2 while 0 and 1 stay null.
    decoder->m_extracted.resize(decoder->m_sessionCount);
    return decoder;
}

NSExtensionItemDecoder::NSExtensionItemDecoder(QList<NSItemProviderDecoderPtr> decoders,
                                               platform::DispatchQueuePtr queue, Completion completion)
    : m_decoders(std::move(decoders)), m_completion(std::move(completion)), m_queue(std::move(queue)) {}

NSExtensionItemDecoder::~NSExtensionItemDecoder() = default;

void NSExtensionItemDecoder::run() {
    // Testing and setting in one step lets just one of two simultaneous calls go on.
    if (m_started.exchange(true)) {
        orvex::Log().error([] { return QStringLiteral("Extension item decoder was run twice"); });
        return;
    }
    if (m_sessions.isEmpty()) {
        m_queue->async([self = shared_from_this()] { self->complete(); });
        return;
    }
    // A copy: a session that finishes at once may let the list go meanwhile.
    const QList<NSItemProviderDecodeSessionPtr> sessions = m_sessions;
    for (const NSItemProviderDecodeSessionPtr &session : sessions)
        session->run();
}

QList<DecodedNSItemPtr> NSExtensionItemDecoder::extracted() const {
    QList<DecodedNSItemPtr> items;
    for (const DecodedNSItemPtr &item : m_extracted)
        if (item)
            items.append(item);
    return items;
}

void NSExtensionItemDecoder::sessionDidFinish(qsizetype index, DecodedNSItemPtr item) {
    m_extracted[index] = std::move(item);
    // A session that decoded nothing counts too; otherwise the completion would never come.
    ++m_done;
    if (m_done < m_sessionCount)
        return;
    complete();
}

void NSExtensionItemDecoder::complete() {
    // Members are emptied before the call, so the completion already finds the sessions released.
    // The callback that led here still holds this object, so clearing them does not destroy it
    // midway.
    Completion completion = std::move(m_completion);
    m_completion = nullptr;
    m_sessions.clear();
    if (completion)
        completion(extracted());
}

} // namespace ondrix
