#pragma once
#include "LibraryManager/Services/Sync/CloudService.h"

namespace ondrix {

/// The cloud service over Dropbox (kind `dropboxService`).
class DropboxService : public CloudService {
public:
    static constexpr LibraryServiceType serviceType = LibraryServiceType::dropboxService;

    ~DropboxService() override;

    [[nodiscard]] LibraryServiceType libraryServiceType() const override { return serviceType; }

protected:
    explicit DropboxService(LibraryManager &libraryManager) : CloudService(libraryManager) {}
};

} // namespace ondrix
