/*
 * Renders the first page of a PDF either directly on the calling thread or once per key on a
 * dispatch queue. In background mode picture() registers an unfinished entry and queues a job; the
 * job stores its result, raises the generation, posts didRender to the main queue and finally
 * lowers the running count. All of this bookkeeping sits behind one mutex in a State that each
 * queued job shares. The mutex is not held during a render, so other callers get their answers
 * meanwhile.
 */
#include "TextTransformation/Attachments/PDFPageRenderer.h"

#include <QHash>
#include <QStringList>
#include <condition_variable>
#include <mutex>
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Images/PlatformImage.h"

namespace ondrix {

namespace {

// Bounds lose their fraction, so 60.9 becomes 60, and a result below 1 is raised to 1. A bound
// that is none takes the page's own measure for that side.
std::optional<platform::Image> renderedPicture(const QString &path, std::optional<double> maximumWidth,
                                               std::optional<double> maximumHeight) {
    const std::optional<platform::Image> page = platform::firstPDFPageImage(path);
    if (!page)
        return std::nullopt;
    const int width = maximumWidth ? int(*maximumWidth) : page->width();
    const int height = maximumHeight ? int(*maximumHeight) : page->height();
    return page->resized(std::max(1, width), std::max(1, height));
}

// Bounds of 60 and none give "60|-|" followed by the path. The path comes last because it may
// itself contain the separator, and 17 digits keep different doubles apart.
QString pictureKey(const QString &path, std::optional<double> maximumWidth, std::optional<double> maximumHeight) {
    const auto bound = [](std::optional<double> value) {
        return value ? QString::number(*value, 'g', 17) : QStringLiteral("-");
    };
    return bound(maximumWidth) + u'|' + bound(maximumHeight) + u'|' + path;
}

} // namespace

// Held by shared pointer so that a queued job can keep it alive on its own. Its members are read
// and changed under the mutex.
struct PDFPageRenderer::State {
    struct Entry {
        bool finished = false;
        std::optional<platform::Image> picture;
    };

    mutable std::mutex mutex;
    mutable std::condition_variable idle;
    bool background = false;
    std::shared_ptr<platform::DispatchQueue> queue;
    quint64 generation = 0;
    // Jobs queued or under way; waitUntilIdle() waits for 0.
    int running = 0;
    QHash<QString, Entry> entries;
    /// Finished entries, oldest first: the first to go past the limit.
    QStringList finishedOrder;

    // The caller must hold the mutex. A failed render is kept as well, as a finished entry without
    // a picture, so it answers unavailable until it is dropped. When a 65th key finishes, the
    // oldest finished one goes; reading a picture does not renew its place.
    void keep(const QString &key, std::optional<platform::Image> picture) {
        Entry &entry = entries[key];
        entry.finished = true;
        entry.picture = std::move(picture);
        finishedOrder.removeOne(key);
        finishedOrder.append(key);
        while (finishedOrder.size() > keptPictureLimit)
            entries.remove(finishedOrder.takeFirst());
    }
};

PDFPageRenderer &PDFPageRenderer::shared() {
    // Never destroyed: a worker may still finish a render while the process ends.
    static PDFPageRenderer *const renderer = new PDFPageRenderer;
    return *renderer;
}

PDFPageRenderer::PDFPageRenderer() : m_state(std::make_shared<State>()) {}

PDFPageRenderer::~PDFPageRenderer() = default;

bool PDFPageRenderer::rendersInBackground() const {
    const std::lock_guard lock(m_state->mutex);
    return m_state->background;
}

void PDFPageRenderer::setRendersInBackground(bool rendersInBackground) {
    const std::lock_guard lock(m_state->mutex);
    m_state->background = rendersInBackground;
}

void PDFPageRenderer::setRenderQueue(std::shared_ptr<platform::DispatchQueue> queue) {
    const std::lock_guard lock(m_state->mutex);
    m_state->queue = std::move(queue);
}

quint64 PDFPageRenderer::generation() const {
    const std::lock_guard lock(m_state->mutex);
    return m_state->generation;
}

void PDFPageRenderer::waitUntilIdle() const {
    std::unique_lock lock(m_state->mutex);
    m_state->idle.wait(lock, [&] { return m_state->running == 0; });
}

void PDFPageRenderer::removeAllPictures() {
    const std::lock_guard lock(m_state->mutex);
    // Unfinished entries stay, so a second request for the same key does not start another render.
    m_state->entries.removeIf([](const auto &entry) { return entry.value().finished; });
    m_state->finishedOrder.clear();
}

// The direct path neither reads nor fills the kept entries. The background path does its lookup
// and its registration under a single lock, so two threads asking for the same key cannot both
// start a render.
PDFPageRenderer::Answer PDFPageRenderer::picture(const QString &path, std::optional<double> maximumWidth,
                                                 std::optional<double> maximumHeight) {
    const QString key = pictureKey(path, maximumWidth, maximumHeight);
    bool background = false;
    std::shared_ptr<platform::DispatchQueue> queue;
    {
        const std::lock_guard lock(m_state->mutex);
        background = m_state->background;
        queue = m_state->queue;
        if (background) {
            const auto found = m_state->entries.constFind(key);
            if (found != m_state->entries.cend()) {
                if (!found->finished)
                    return {Availability::rendering, std::nullopt};
                return {found->picture ? Availability::ready : Availability::unavailable, found->picture};
            }
            // The unfinished entry marks the key as taken; later callers get rendering until the
            // job stores its result.
            m_state->entries.insert(key, State::Entry{});
            ++m_state->running;
        }
    }
    if (!background) {
        // Rendered here and now, and not kept.
        std::optional<platform::Image> rendered = renderedPicture(path, maximumWidth, maximumHeight);
        return {rendered ? Availability::ready : Availability::unavailable, std::move(rendered)};
    }
    if (!queue)
        queue = platform::DispatchQueue::global(platform::QualityOfService::userInitiated);
    // The job captures the state and not the renderer itself, so its bookkeeping needs no live
    // this pointer.
    const std::shared_ptr<State> state = m_state;
    queue->async([state, key, path, maximumWidth, maximumHeight] {
        std::optional<platform::Image> rendered = renderedPicture(path, maximumWidth, maximumHeight);
        {
            const std::lock_guard lock(state->mutex);
            // Stored under the same lock as the raised generation, so whoever sees the new number
            // also finds the result.
            state->keep(key, std::move(rendered));
            ++state->generation;
        }
        // The shared renderer is never destroyed.
        platform::DispatchQueue::main()->async([path] { PDFPageRenderer::shared().didRender.fire(path); });
        // Lowered only after the signal is posted: once waitUntilIdle() returns, didRender is
        // queued on the main queue but may not have fired yet.
        const std::lock_guard lock(state->mutex);
        --state->running;
        state->idle.notify_all();
    });
    return {Availability::rendering, std::nullopt};
}

} // namespace ondrix
