#pragma once
#include "OndrixExchangeExport.h"
#include <QList>
#include <functional>
#include <memory>
#include "NSItemProvider/DecodedNSItem.h"
#include "NSItemProvider/NSItemProviderDecodeSession.h"

namespace ondrix {

class NSExtensionItemDecoder;
using NSExtensionItemDecoderPtr = std::shared_ptr<NSExtensionItemDecoder>;

/// Decodes all attachments of one shared item at the same time, one session
/// per attachment, and reports the items once, after every session has
/// finished: in the order of the attachments (whatever order their loads
/// finish in), without the attachments nothing could decode.
///
/// The result queue must be serial: the collected items are touched only
/// there and need no lock. An item without attachments completes with an
/// empty list (on the queue), so a caller waiting for the completion never
/// waits forever.
class ONDRIX_EXCHANGE_EXPORT NSExtensionItemDecoder : public std::enable_shared_from_this<NSExtensionItemDecoder> {
public:
    using Completion = std::function<void(const QList<DecodedNSItemPtr> &items)>;

    /// One session per attachment, in attachment order; starts nothing.
    static NSExtensionItemDecoderPtr create(const QList<platform::ItemProviderPtr> &attachments,
                                            QList<NSItemProviderDecoderPtr> decoders, platform::DispatchQueuePtr queue,
                                            Completion completion);
    ~NSExtensionItemDecoder();

    [[nodiscard]] const QList<NSItemProviderDecoderPtr> &decoders() const { return m_decoders; }
    [[nodiscard]] const QList<NSItemProviderDecodeSessionPtr> &sessions() const { return m_sessions; }
    // Read these on the result queue only.
    /// What the finished sessions decoded so far, in attachment order.
    [[nodiscard]] QList<DecodedNSItemPtr> extracted() const;
    [[nodiscard]] qsizetype done() const { return m_done; }

    /// Starts every session, in order, on the calling thread. Only the first
    /// call does anything.
    void run();

private:
    NSExtensionItemDecoder(QList<NSItemProviderDecoderPtr> decoders, platform::DispatchQueuePtr queue,
                           Completion completion);
    void sessionDidFinish(qsizetype index, DecodedNSItemPtr item);
    void complete();

    const QList<NSItemProviderDecoderPtr> m_decoders;
    QList<NSItemProviderDecodeSessionPtr> m_sessions;
    qsizetype m_sessionCount = 0;
    /// By attachment position; empty where a session has not finished or
    /// decoded nothing.
    QList<DecodedNSItemPtr> m_extracted;
    qsizetype m_done = 0;
    Completion m_completion;
    const platform::DispatchQueuePtr m_queue;
    std::atomic_bool m_started = false;
};

} // namespace ondrix
