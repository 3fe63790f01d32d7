#pragma once
#include "OndrixLibraryExport.h"
#include <QString>
#include <chrono>
#include <cstddef>
#include <memory>
#include <type_traits>
#include "LibraryManager/FileSystemObserver/FDEventResponse.h"
#include "LibraryManager/FileSystemObserver/FDFileObserver.h"

namespace ondrix {

/// The registry of objects that watch folders: an observer registers a method
/// of its own for a path and is called with an `FDFileSystemEvent` for every
/// change below it, on the file observers' delivery queue.
///
/// Observers are held weakly: an observer that goes away without
/// unregistering loses its registrations, and their streams stop (at the
/// latest at their next event; the centre drops them at its next use).
/// Observers are identified by their object, so `removeObserver(this)`
/// works from the observer's own methods.
///
/// Safe from any thread: the registrations are kept on the serial queue
/// labelled "FDFileSystemEventCenter". Registering starts the stream at once,
/// on the caller's thread, and enters it in the map asynchronously; removing
/// one path is asynchronous too; removing all of an observer's paths and the
/// counts wait for the queue, so they see every earlier call.
class ONDRIX_LIBRARY_EXPORT FDFileSystemEventCenter {
public:
    /// A centre whose streams deliver after `latency` (tests use a short one).
    explicit FDFileSystemEventCenter(std::chrono::milliseconds latency = FDFileObserver::defaultLatency);
    ~FDFileSystemEventCenter();
    FDFileSystemEventCenter(const FDFileSystemEventCenter &) = delete;
    FDFileSystemEventCenter &operator=(const FDFileSystemEventCenter &) = delete;

    /// The process's centre, made at its first use and kept for the life of
    /// the process.
    static FDFileSystemEventCenter &defaultCenter();

    /// Watches `path` for `observer`, calling `selector` on it for every
    /// event. Each call makes its own file observer and stream, so a second
    /// registration of the same path delivers every event twice. Does nothing
    /// when the observer, the method or the path (a null text) is missing.
    template <typename T, typename C>
        requires std::is_base_of_v<C, T>
    void addObserver(const std::shared_ptr<T> &observer, void (C::*selector)(const FDFileSystemEvent &),
                     const QString &path) {
        if (!observer || !selector || path.isNull())
            return;
        addFileObserver(std::static_pointer_cast<void>(observer), identity(observer.get()),
                        FDFileObserver::fileObserverWithPath(
                            path, FDEventResponse::eventResponseWithTarget(observer, selector), m_latency));
    }

    /// Drops every registration of `observer`; nothing for a null one.
    template <typename T>
    void removeObserver(const T *observer) {
        if (observer)
            removeAllFileObservers(identity(observer));
    }
    template <typename T>
    void removeObserver(const std::shared_ptr<T> &observer) {
        removeObserver(observer.get());
    }
    /// Drops the registrations of `observer` for `path`, compared as text
    /// ("/a/b/" is not "/a/b"); a null path drops all of them.
    template <typename T>
    void removeObserver(const T *observer, const QString &path) {
        if (!observer)
            return;
        if (path.isNull())
            removeAllFileObservers(identity(observer));
        else
            removeFileObservers(identity(observer), path);
    }
    template <typename T>
    void removeObserver(const std::shared_ptr<T> &observer, const QString &path) {
        removeObserver(observer.get(), path);
    }

    /// The file observers of all observers.
    [[nodiscard]] std::size_t fileObserverCount() const;
    /// The observers with at least one registration.
    [[nodiscard]] std::size_t observerCount() const;

    /// Drops every registration of every observer.
    void resetMapTable();

private:
    /// The object an observer is, whichever of its bases it is given as.
    template <typename T>
    static const void *identity(const T *observer) {
        if constexpr (std::is_polymorphic_v<T>)
            return dynamic_cast<const void *>(observer);
        else
            return static_cast<const void *>(observer);
    }

    void addFileObserver(std::weak_ptr<void> observer, const void *identity,
                         std::shared_ptr<FDFileObserver> fileObserver);
    void removeAllFileObservers(const void *identity);
    void removeFileObservers(const void *identity, const QString &path);

    struct State;
    std::chrono::milliseconds m_latency;
    std::shared_ptr<State> d;
};

} // namespace ondrix
