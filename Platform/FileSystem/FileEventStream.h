#pragma once
#include "OndrixPlatformExport.h"
#include "Platform/FileSystem/FileEvent.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>

namespace platform {

class InotifyWatcher;

/// Watches folder trees and reports what changed in them, in batches.
///
/// Every folder below the given paths is watched, also folders made later:
/// their contents at the moment they are first seen are reported as created,
/// so a file made in a new nested folder is never missed. Changes are
/// coalesced over `latency`, counted from the first change after a delivery:
/// a burst of changes arrives as one batch, and a steady stream of changes
/// still arrives at least every `latency`. Within a batch each path appears
/// once, in the order of its first change, with the flags of all its changes.
///
/// With `Granularity::folder` an event names the folder in which something
/// changed (the changed item's parent; the root itself for `rootChanged` and
/// `rescanNeeded`), and its flags say what kinds of changes happened there.
/// With `Granularity::file` an event names the changed item itself and says
/// whether it is a folder.
///
/// The callback runs on the stream's own worker thread, one batch at a time.
/// Once `stop()` has returned no callback runs or is running (when `stop()`
/// is called from the callback itself, the running call is the last). The
/// callback may stop, flush or destroy its own stream.
class ONDRIX_PLATFORM_EXPORT FileEventStream {
public:
    enum class Granularity { folder, file };
    using Callback = std::function<void(const QList<FileEvent> &events)>;

    FileEventStream(QStringList paths, std::chrono::milliseconds latency, Callback callback,
                    Granularity granularity = Granularity::folder);
    ~FileEventStream();
    FileEventStream(const FileEventStream &) = delete;
    FileEventStream &operator=(const FileEventStream &) = delete;

    /// Starts watching; changes made before are never reported. False, with
    /// the reason logged, when there is no path, a path is missing or not a
    /// folder, the kernel refuses to watch it, or the stream was invalidated.
    /// Starting a running stream does nothing and gives true.
    bool start();
    /// Stops watching and drops the changes not yet delivered. The stream may
    /// be started again.
    void stop();
    /// Stops for good: a later `start()` fails.
    void invalidate();

    /// Delivers every change made before the call now, and returns after the
    /// callback has run (at once when called from the callback, or when the
    /// stream is not running).
    void flushSync();
    /// Asks for the same delivery without waiting for it.
    void flushAsync();

    [[nodiscard]] bool isRunning() const;
    [[nodiscard]] QStringList paths() const;
    [[nodiscard]] std::chrono::milliseconds latency() const;
    [[nodiscard]] Granularity granularity() const;
    /// A one-line text for logs: the paths, the latency, the state and the
    /// number of folders watched.
    [[nodiscard]] QString description() const;

private:
    struct State;
    static void run(const std::shared_ptr<State> &state, std::unique_ptr<InotifyWatcher> watcher);
    std::shared_ptr<State> d;
};

} // namespace platform
