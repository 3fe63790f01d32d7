#pragma once
#include <optional>
#include "LibraryManager/UIService.h"

namespace ondrix {

/// Mirrors projects into folders of the user's choice (kind
/// `mirrorService`); created only when a library's service list names it.
/// Its updates are throttled: 5 seconds apart until set otherwise.
class MirrorService : public UIService {
public:
    static constexpr LibraryServiceType serviceType = LibraryServiceType::mirrorService;

    ~MirrorService() override;

    [[nodiscard]] LibraryServiceType libraryServiceType() const override { return serviceType; }
    virtual void setMinimumUpdateInterval(std::optional<platform::TimeInterval> interval) = 0;

protected:
    MirrorService() = default;
};

} // namespace ondrix
