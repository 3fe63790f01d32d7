#include "LibraryManager/FileSystemObserver/FDFileObserver.h"

#include <QDir>
#include <QList>
#include "LibraryManager/FileSystemObserver/FDEventResponse.h"
#include "LibraryManager/FileSystemObserver/FDFileSystemEvent.h"
#include "LibraryManager/FileSystemObserver/ObjectAddress.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/FileSystem/FileEventStream.h"

namespace ondrix {

namespace {

/// Runs on the stream's worker: turns the batch into event records now (their
/// date is the delivery's) and hands them to the delivery queue. It never waits
/// for anything, so stopping a stream from any thread (a delivery included)
/// cannot wait on a stream that waits in turn.
void deliver(const std::weak_ptr<FDFileObserver> &fileObserver, const QList<platform::FileEvent> &events) {
    const platform::Date now = platform::Date::now();
    QList<FDFileSystemEvent> records;
    records.reserve(events.size());
    for (const platform::FileEvent &event : events)
        records.append(FDFileSystemEvent(QDir::cleanPath(event.path), now, event.identifier,
                                         static_cast<quint64>(event.flags.toInt())));
    FDFileObserver::defaultRunloop()->async([fileObserver, records = std::move(records)] {
        // A file observer that went away meanwhile gets nothing.
        const std::shared_ptr<FDFileObserver> receiver = fileObserver.lock();
        if (!receiver)
            return;
        for (const FDFileSystemEvent &record : records)
            receiver->postFileSystemEvent(record);
    });
}

} // namespace

FDFileObserver::FDFileObserver(Token, QString observedPath, std::shared_ptr<FDEventResponse> eventResponse,
                               std::chrono::milliseconds latency)
    : m_observedPath(std::move(observedPath)), m_latency(latency), m_eventResponse(std::move(eventResponse)) {}

FDFileObserver::~FDFileObserver() {
    tearDown();
}

std::shared_ptr<FDFileObserver> FDFileObserver::fileObserverWithPath(const QString &path,
                                                                     std::shared_ptr<FDEventResponse> eventResponse,
                                                                     std::chrono::milliseconds latency) {
    if (path.isNull())
        return nullptr;
    auto fileObserver = std::make_shared<FDFileObserver>(Token(), path, std::move(eventResponse), latency);
    fileObserver->setUp();
    return fileObserver;
}

std::shared_ptr<FDEventResponse> FDFileObserver::eventResponse() const {
    std::lock_guard lock(m_mutex);
    return m_eventResponse;
}

bool FDFileObserver::hasEventStream() const {
    return eventStream() != nullptr;
}

std::shared_ptr<platform::FileEventStream> FDFileObserver::eventStream() const {
    std::lock_guard lock(m_mutex);
    return m_eventStream;
}

void FDFileObserver::setUp() {
    {
        std::lock_guard lock(m_mutex);
        if (m_hasStarted)
            return;
        m_hasStarted = true;
    }
    // The stream holds its file observer weakly: it never keeps it alive, and
    // what it reports after the file observer went away is dropped.
    auto stream = std::make_shared<platform::FileEventStream>(
        QStringList{m_observedPath}, m_latency,
        [fileObserver = weak_from_this()](const QList<platform::FileEvent> &events) { deliver(fileObserver, events); },
        platform::FileEventStream::Granularity::folder);
    if (!stream->start())
        ORVEX_LOG_ERROR(QStringLiteral("ERROR: could not start FSEventStream for path ") + m_observedPath);
    std::lock_guard lock(m_mutex);
    m_eventStream = std::move(stream);
}

void FDFileObserver::tearDown() {
    std::shared_ptr<platform::FileEventStream> stream;
    {
        std::lock_guard lock(m_mutex);
        m_hasStarted = true;
        stream = std::move(m_eventStream);
    }
    // Stopped outside the lock: stopping waits for a running callback of the
    // stream, and only the caller that took the stream out stops it.
    if (stream)
        stream->invalidate();
}

void FDFileObserver::postFileSystemEvent(const FDFileSystemEvent &event) {
    std::shared_ptr<FDEventResponse> response = eventResponse();
    if (!response)
        return;
    if (response->hasSelector() && !response->target()) {
        {
            std::lock_guard lock(m_mutex);
            m_eventResponse.reset();
        }
        tearDown();
        return;
    }
    response->invokeWithFileSystemEvent(event);
}

void FDFileObserver::flushSynchronously() {
    if (const auto stream = eventStream())
        stream->flushSync();
    const auto queue = defaultRunloop();
    if (!queue->isCurrent())
        queue->sync(platform::DispatchQueue::Block([] {}));
}

void FDFileObserver::flushAsynchronously() {
    if (const auto stream = eventStream())
        stream->flushAsync();
}

QString FDFileObserver::platformDescription() const {
    if (const auto stream = eventStream())
        return stream->description();
    return QStringLiteral("No event stream.");
}

QString FDFileObserver::description() const {
    return QStringLiteral("<FDFileObserver: %1> (observedPath = '%2')\n%3")
        .arg(objectAddress(this), m_observedPath, platformDescription());
}

std::shared_ptr<platform::DispatchQueue> FDFileObserver::defaultRunloop() {
    // Never destroyed: file observers that go away while the process ends
    // may still hand it their last events.
    static const auto *queue =
        new platform::DispatchQueuePtr(platform::DispatchQueue::create(QStringLiteral("FDFileObserverRunloop")));
    return *queue;
}

} // namespace ondrix
