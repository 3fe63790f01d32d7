#pragma once
#include <QString>
#include "LibraryManager/Services/Sync/CloudService.h"

namespace ondrix {

/// The cloud service over the iCloud container (kind `cloudKitService`).
/// Right after creating it, the library manager names its container; the
/// service works in that container's private database.
class CloudKitService : public CloudService {
public:
    static constexpr LibraryServiceType serviceType = LibraryServiceType::cloudKitService;

    ~CloudKitService() override;

    [[nodiscard]] LibraryServiceType libraryServiceType() const override { return serviceType; }

    [[nodiscard]] virtual QString ubiquityContainerIdentifier() const = 0;
    /// Also selects the private database of that container.
    virtual void setUbiquityContainerIdentifier(const QString &identifier) = 0;

protected:
    explicit CloudKitService(LibraryManager &libraryManager) : CloudService(libraryManager) {}
};

} // namespace ondrix
