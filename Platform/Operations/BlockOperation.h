#pragma once
#include "OndrixPlatformExport.h"
#include "Platform/Operations/Operation.h"

namespace platform {

/// An operation whose work is one block.
class ONDRIX_PLATFORM_EXPORT BlockOperation : public Operation {
public:
    explicit BlockOperation(std::function<void()> block);
    ~BlockOperation() override;

protected:
    void main() override;

private:
    std::function<void()> m_block;
};

} // namespace platform
