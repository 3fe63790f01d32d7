#include "LibraryManager/FileSystemObserver/FDEventResponse.h"

#include "LibraryManager/FileSystemObserver/FDFileSystemEvent.h"

namespace ondrix {

FDEventResponse::FDEventResponse(Token, std::weak_ptr<void> target, Selector selector, Block block)
    : m_target(std::move(target)), m_selector(std::move(selector)), m_block(std::move(block)) {}

std::shared_ptr<FDEventResponse> FDEventResponse::eventResponseWithBlock(Block block) {
    return std::make_shared<FDEventResponse>(Token(), std::weak_ptr<void>(), Selector(), std::move(block));
}

void FDEventResponse::invokeWithFileSystemEvent(const FDFileSystemEvent &event) const {
    if (m_selector) {
        // Held for the call, so the target cannot go away in the middle of it.
        if (const std::shared_ptr<void> target = m_target.lock()) {
            m_selector(target.get(), event);
            return;
        }
    }
    if (m_block)
        m_block(event);
}

} // namespace ondrix
