#pragma once
// Item providers whose loads finish when a test says so, and a driver that
// runs an extension item decoder over them on the main queue.
#include <QFileInfo>
#include <QStringList>
#include <functional>
#include <map>
#include <mutex>
#include "NSItemProvider/DecodedData.h"
#include "NSItemProvider/DecodedImage.h"
#include "NSItemProvider/DecodedSection.h"
#include "NSItemProvider/DecodedString.h"
#include "NSItemProvider/DecodedURL.h"
#include "NSItemProvider/NSExtensionItemDecoder.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Extensions/ItemProvider.h"

namespace sharetests {

/// Parks the completions of scripted loads until their tick comes. A load
/// scripted for tick 0 completes at once, on the worker thread that asked.
class LoadConductor {
public:
    platform::ItemProvider::ItemLoadHandler handler(platform::ProvidedItem item, int finishesAt,
                                                    platform::ErrorPointer error = nullptr) {
        return [this, item, finishesAt, error](const platform::ItemProvider::ItemCompletion &completion) {
            {
                const std::lock_guard lock(m_mutex);
                ++m_requested;
                if (finishesAt > 0) {
                    m_parked.emplace(finishesAt, [completion, item, error] { completion(item, error); });
                    return;
                }
            }
            completion(item, error);
        };
    }

    [[nodiscard]] int parkedCount() const {
        const std::lock_guard lock(m_mutex);
        return int(m_parked.size());
    }
    [[nodiscard]] int requestedCount() const {
        const std::lock_guard lock(m_mutex);
        return m_requested;
    }

    /// Completes every parked load of the earliest tick, in the order they
    /// were parked; false when none is parked.
    bool releaseNextTick() {
        std::vector<std::function<void()>> due;
        {
            const std::lock_guard lock(m_mutex);
            if (m_parked.empty())
                return false;
            const int tick = m_parked.begin()->first;
            while (!m_parked.empty() && m_parked.begin()->first == tick) {
                due.push_back(std::move(m_parked.begin()->second));
                m_parked.erase(m_parked.begin());
            }
        }
        for (const auto &completion : due)
            completion();
        return true;
    }

private:
    mutable std::mutex m_mutex;
    std::multimap<int, std::function<void()>> m_parked;
    int m_requested = 0;
};

/// The outcome of running an item decoder to its end.
struct DecodingRun {
    QStringList items;          // described with `describe`, in delivery order
    int completions = 0;        // how often the item decoder's completion ran
    bool finished = false;      // every session completed within the time limit
};

/// A line that says what a decoded item is.
inline QString describe(const ondrix::DecodedNSItemPtr &item) {
    using namespace ondrix;
    if (const auto *string = itemAs<DecodedString>(item))
        return QStringLiteral("string:") + string->attributedString().string();
    if (const auto *link = itemAs<DecodedURL>(item))
        return QStringLiteral("url:") + link->url().toString() + u'|' + link->label().value_or(QStringLiteral("-"));
    if (const auto *data = itemAs<DecodedData>(item)) {
        // A file left where it is counts by the file's size.
        const qint64 size = data->sourcePath() ? QFileInfo(*data->sourcePath()).size() : data->data().size();
        return QStringLiteral("data:") + data->uti() + u':' + data->name() + u':' + QString::number(size);
    }
    if (const auto *image = itemAs<DecodedImage>(item))
        return QStringLiteral("image:%1x%2:").arg(image->image().width()).arg(image->image().height()) +
               image->name().value_or(QStringLiteral("-"));
    if (const auto *section = itemAs<DecodedSection>(item))
        return QStringLiteral("section:") + QStringList(section->section().keys()).join(u',');
    return QStringLiteral("other");
}

/// Runs an item decoder with the main queue as result queue. Between ticks it
/// waits until every session has either finished or parked a load, then
/// releases the next tick, so sessions finish exactly in tick order.
inline DecodingRun runDecoder(const QList<platform::ItemProviderPtr> &attachments,
                              const QList<ondrix::NSItemProviderDecoderPtr> &decoders, LoadConductor &conductor) {
    DecodingRun run;
    const platform::DispatchQueuePtr main = platform::DispatchQueue::main();
    auto decoder = ondrix::NSExtensionItemDecoder::create(attachments, decoders, main,
                                                          [&](const QList<ondrix::DecodedNSItemPtr> &items) {
                                                              ++run.completions;
                                                              for (const auto &item : items)
                                                                  run.items.append(describe(item));
                                                          });
    const qsizetype sessions = attachments.size();
    decoder->run();
    while (true) {
        const bool settled = main->runUntil([&] {
            return run.completions > 0 || decoder->done() + conductor.parkedCount() == sessions;
        });
        if (!settled)
            return run;
        if (run.completions > 0 || decoder->done() == sessions)
            break;
        conductor.releaseNextTick();
    }
    // Anything queued after the completion (a second one would show here).
    main->runUntilIdle();
    run.finished = true;
    return run;
}

/// The bytes of a small one-colour picture in the format ("PNG", "JPEG", …).
inline QByteArray imageBytes(int width, int height, const char *format = "PNG") {
    return platform::Image::filled(width, height, 0x228899).encoded(format).value_or(QByteArray());
}

} // namespace sharetests
