#include "Platform/Operations/BlockOperation.h"

namespace platform {

BlockOperation::BlockOperation(std::function<void()> block) : m_block(std::move(block)) {}

BlockOperation::~BlockOperation() = default;

void BlockOperation::main() {
    if (m_block)
        m_block();
    m_block = nullptr;   // what it captured goes as soon as the work is done
}

} // namespace platform
