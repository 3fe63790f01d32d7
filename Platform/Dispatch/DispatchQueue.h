#pragma once
#include "OndrixPlatformExport.h"
#include "Platform/Dispatch/Clock.h"
#include "Platform/Dispatch/QualityOfService.h"
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace platform {

class DispatchGroup;
class DispatchQueue;
using DispatchQueuePtr = std::shared_ptr<DispatchQueue>;

/// A queue of blocks. Serial queues (made with `create`, and the main queue)
/// run one block at a time in the order they were submitted; the global
/// queues run their blocks concurrently on the shared worker pool.
class ONDRIX_PLATFORM_EXPORT DispatchQueue : public std::enable_shared_from_this<DispatchQueue> {
public:
    using Block = std::function<void()>;

    virtual ~DispatchQueue();
    DispatchQueue(const DispatchQueue &) = delete;
    DispatchQueue &operator=(const DispatchQueue &) = delete;

    /// A new serial queue. Its blocks run on the worker pool, one at a time,
    /// with the urgency of `qualityOfService`. Without a clock it uses
    /// `Clock::shared()`.
    static DispatchQueuePtr create(const QString &label,
                                   QualityOfService qualityOfService = QualityOfService::default_,
                                   std::shared_ptr<Clock> clock = nullptr);
    /// The serial queue of the main thread: inside the Qt event loop when one
    /// runs, otherwise drained by `runUntilIdle()` / `runUntil()`.
    static DispatchQueuePtr main();
    /// The process-wide concurrent queue of a quality of service.
    static DispatchQueuePtr global(QualityOfService qualityOfService = QualityOfService::default_);
    /// The innermost queue whose block the calling thread is running, or null.
    static DispatchQueuePtr current();
    /// Whether the calling thread is the process's main thread.
    [[nodiscard]] static bool isMainThread();

    [[nodiscard]] QString label() const { return m_label; }
    [[nodiscard]] QualityOfService qualityOfService() const { return m_qualityOfService; }
    [[nodiscard]] virtual bool isSerial() const = 0;

    /// The clock that measures `asyncAfter` delays and the queue's timers.
    [[nodiscard]] std::shared_ptr<Clock> clock() const;
    /// Null returns the queue to `Clock::shared()`.
    void setClock(std::shared_ptr<Clock> clock);

    /// Submits a block and returns at once.
    virtual void async(Block block) = 0;
    /// Submits a block as part of `group`: the group is entered now and left
    /// when the block has run.
    void async(const DispatchGroup &group, Block block);

    /// Runs `block` once every block submitted before it has finished and
    /// returns after it. The block runs on the calling thread while the queue
    /// is held (the main queue's blocks run on the main thread). Dispatching
    /// synchronously onto the serial queue the caller is already running on
    /// would deadlock: it stops the process with a message saying so.
    /// Exceptions of the block reach the caller.
    virtual void sync(const Block &block) = 0;

    /// `sync` for a block with a result.
    template <typename Function>
        requires(!std::is_void_v<std::invoke_result_t<Function &>>)
    auto sync(Function &&function) -> std::invoke_result_t<Function &> {
        std::optional<std::invoke_result_t<Function &>> result;
        sync(Block([&] { result.emplace(function()); }));
        return std::move(*result);
    }

    /// Runs `block` as a barrier and waits for it: every block submitted
    /// before has finished, none submitted after starts until it returns.
    /// On a serial queue this is `sync`; the global queues have no barriers
    /// and simply run it.
    void barrier(const Block &block) { sync(block); }

    /// Submits `block` once `delay` has passed on the queue's clock.
    void asyncAfter(Clock::Duration delay, Block block);
    /// Submits `block` once the queue's clock reaches `deadline`.
    void asyncAfter(Clock::TimePoint deadline, Block block);

    /// Whether the calling thread runs a block of this queue (a synchronous
    /// dispatch onto it included). For the main queue: whether it is the main
    /// thread.
    [[nodiscard]] virtual bool isCurrent() const;

    /// Main queue only; on the main thread. Runs the main queue's blocks and
    /// pending Qt events until both are idle (blocks submitted meanwhile
    /// included; delayed blocks not yet due are not waited for).
    void runUntilIdle();
    /// Main queue only; on the main thread. Runs the main queue's blocks and
    /// Qt events until `predicate` holds or `timeout` of real time has passed,
    /// and returns the predicate's last answer. The time-out is only a guard
    /// against a hanging test, so it ignores injected clocks.
    bool runUntil(const std::function<bool()> &predicate,
                  std::chrono::milliseconds timeout = std::chrono::seconds(10));
    /// Main queue only: whether the calling thread may drain it now, that is
    /// the main thread outside the queue's own blocks. A main thread that must
    /// wait for work which itself waits for the main queue drains it instead
    /// of blocking.
    [[nodiscard]] virtual bool canBeDrainedHere() const { return false; }
    /// When the calling thread may drain the main queue (`canBeDrainedHere`),
    /// runs it until `predicate` holds, however long that takes, and returns
    /// true; otherwise returns false at once and the caller waits its own way.
    static bool drainMainQueueUntil(const std::function<bool()> &predicate);

    /// Values attached to the queue under a key of the caller's (the address
    /// of a static); they live as long as the queue.
    [[nodiscard]] std::shared_ptr<void> specific(const void *key) const;
    void setSpecific(const void *key, std::shared_ptr<void> value);
    /// The value under `key`, made by `make` when there is none yet; two
    /// threads asking at once get the same value.
    std::shared_ptr<void> specific(const void *key, const std::function<std::shared_ptr<void>()> &make);

protected:
    DispatchQueue(QString label, QualityOfService qualityOfService, std::shared_ptr<Clock> clock);

    /// Marks the calling thread as running a block of this queue while alive.
    class CurrentQueueScope {
    public:
        explicit CurrentQueueScope(const DispatchQueue *queue);
        ~CurrentQueueScope();
        CurrentQueueScope(const CurrentQueueScope &) = delete;
        CurrentQueueScope &operator=(const CurrentQueueScope &) = delete;
    };
    /// Whether the calling thread is inside a block of `queue`, at any depth.
    [[nodiscard]] static bool threadIsInside(const DispatchQueue *queue);
    /// Runs a submitted block; a block that throws stops the process with the
    /// queue's label, since nobody is left to catch it.
    void runSubmitted(const Block &block) const;

private:
    virtual void runUntilImpl(const std::function<bool()> &predicate, std::chrono::milliseconds timeout,
                              bool stopWhenIdle);

    const QString m_label;
    const QualityOfService m_qualityOfService;
    struct Shared;
    std::unique_ptr<Shared> d;
};

} // namespace platform
