#pragma once
#include "Platform/Operations/Operation.h"

namespace platform {

/// An operation whose work is one block.
class BlockOperation : public Operation {
public:
    explicit BlockOperation(std::function<void()> block);
    ~BlockOperation() override;

protected:
    void main() override;

private:
    std::function<void()> m_block;
};

} // namespace platform
