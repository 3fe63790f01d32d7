#pragma once
#include "OndrixLibraryExport.h"
#include <QString>
#include <chrono>
#include <memory>
#include <mutex>

namespace platform {
class DispatchQueue;
class FileEventStream;
} // namespace platform

namespace ondrix {

class FDEventResponse;
class FDFileSystemEvent;

/// Watches one folder tree and hands every change to its response, one call
/// per event: changes are reported per folder (the folder in which something
/// was created, removed, renamed or modified) and coalesced over the latency,
/// so a burst of changes in one folder arrives as one event.
///
/// A file observer is started when it is made and stops for good when it is
/// torn down: when it goes away, or at its first event after its response's
/// target went away. Every file observer of the process delivers on one
/// serial queue (`defaultRunloop()`), so the registered methods are never
/// called concurrently; they do their own hand-off to their own queues, and
/// must not throw (nobody is left to catch it: the process stops).
class ONDRIX_LIBRARY_EXPORT FDFileObserver : public std::enable_shared_from_this<FDFileObserver> {
    struct Token {
        explicit Token() = default;
    };

public:
    /// How long changes are collected before they are delivered.
    static constexpr std::chrono::milliseconds defaultLatency{3000};

    FDFileObserver(Token, QString observedPath, std::shared_ptr<FDEventResponse> eventResponse,
                   std::chrono::milliseconds latency);
    ~FDFileObserver();
    FDFileObserver(const FDFileObserver &) = delete;
    FDFileObserver &operator=(const FDFileObserver &) = delete;

    /// A started file observer; none for a null path. A path that cannot be
    /// watched (missing, not a folder) gives a file observer that logs the
    /// failure and receives nothing.
    [[nodiscard]] static std::shared_ptr<FDFileObserver> fileObserverWithPath(
        const QString &path, std::shared_ptr<FDEventResponse> eventResponse,
        std::chrono::milliseconds latency = defaultLatency);

    [[nodiscard]] QString observedPath() const { return m_observedPath; }
    /// None once the observer stopped because its target went away.
    [[nodiscard]] std::shared_ptr<FDEventResponse> eventResponse() const;
    [[nodiscard]] bool hasEventStream() const;

    /// Starts the stream; only the first call does anything, and none after
    /// `tearDown()`: a file observer cannot be restarted.
    void setUp();
    /// Stops and releases the stream.
    void tearDown();

    /// Hands the event to the response; when the response was made for a
    /// target that has gone away, drops the response and tears down instead.
    void postFileSystemEvent(const FDFileSystemEvent &event);

    /// Delivers the changes made before the call now, and returns after the
    /// response has been called with them (at once when called from a
    /// delivery).
    void flushSynchronously();
    /// Asks for the same delivery without waiting for it.
    void flushAsynchronously();

    /// The stream's own description, or "No event stream.".
    [[nodiscard]] QString platformDescription() const;
    /// "<FDFileObserver: 0x…> (observedPath = '…')" and, on the next line,
    /// `platformDescription()`.
    [[nodiscard]] QString description() const;

    /// The serial queue on which every file observer of the process delivers
    /// its events; made at its first use and kept for the life of the process.
    [[nodiscard]] static std::shared_ptr<platform::DispatchQueue> defaultRunloop();

private:
    [[nodiscard]] std::shared_ptr<platform::FileEventStream> eventStream() const;

    const QString m_observedPath;
    const std::chrono::milliseconds m_latency;
    mutable std::mutex m_mutex;
    std::shared_ptr<FDEventResponse> m_eventResponse;
    std::shared_ptr<platform::FileEventStream> m_eventStream;
    bool m_hasStarted = false;  // set up once, or torn down before: never (re)started
};

} // namespace ondrix
