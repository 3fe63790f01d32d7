#pragma once
#include "OndrixLibraryExport.h"
#include <functional>
#include <memory>
#include <type_traits>

namespace ondrix {

class FDFileSystemEvent;

/// What a file observer does with an event: call a method of a target, which
/// is held weakly so that watching a folder never keeps its observer alive,
/// or call a block.
class ONDRIX_LIBRARY_EXPORT FDEventResponse {
    struct Token {
        explicit Token() = default;
    };

public:
    using Block = std::function<void(const FDFileSystemEvent &event)>;
    /// Calls the method on the target, given as the address of the object it
    /// was made for.
    using Selector = std::function<void(void *target, const FDFileSystemEvent &event)>;

    FDEventResponse(Token, std::weak_ptr<void> target, Selector selector, Block block);

    /// Calls `selector` on `target` while the target lives.
    template <typename T, typename C>
        requires std::is_base_of_v<C, T>
    [[nodiscard]] static std::shared_ptr<FDEventResponse> eventResponseWithTarget(
        const std::shared_ptr<T> &target, void (C::*selector)(const FDFileSystemEvent &)) {
        Selector call;
        if (selector)
            call = [selector](void *object, const FDFileSystemEvent &event) {
                (static_cast<T *>(object)->*selector)(event);
            };
        return std::make_shared<FDEventResponse>(Token(), std::static_pointer_cast<void>(target), std::move(call),
                                                 Block());
    }
    [[nodiscard]] static std::shared_ptr<FDEventResponse> eventResponseWithBlock(Block block);

    /// The target while it lives; null once it has gone, and for a block.
    [[nodiscard]] std::shared_ptr<void> target() const { return m_target.lock(); }
    [[nodiscard]] bool hasSelector() const { return static_cast<bool>(m_selector); }
    [[nodiscard]] bool hasBlock() const { return static_cast<bool>(m_block); }

    /// Calls the target's method when there is a living target and a method,
    /// otherwise the block when there is one; else does nothing.
    void invokeWithFileSystemEvent(const FDFileSystemEvent &event) const;

private:
    std::weak_ptr<void> m_target;
    Selector m_selector;
    Block m_block;
};

} // namespace ondrix
