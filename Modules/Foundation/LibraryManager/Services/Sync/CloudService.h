#pragma once
#include <QSet>
#include <QString>
#include "LibraryManager/LibraryService.h"

namespace ondrix {

/// The sync engine shared by the two cloud back ends. It takes only local
/// changes (this installation's and its app extensions'), throttled to one
/// run per store every 10 seconds.
class CloudService : public LibraryService {
public:
    ~CloudService() override;

    [[nodiscard]] SourceTypes sourcesToProcess() const override { return SourceTypes::local; }
    [[nodiscard]] std::optional<platform::TimeInterval> minimumUpdateInterval() const override { return 10.0; }

    /// Stores whose uploads carry only this device's changes. The hand-over
    /// of an app extension's changes removes the stores the extension
    /// changed, on the caller's thread.
    [[nodiscard]] virtual QSet<QString> identifiersOfStoresUploadingForOnlyTheLocalDevice() const = 0;
    virtual void setIdentifiersOfStoresUploadingForOnlyTheLocalDevice(const QSet<QString> &identifiers) = 0;

    /// Asks the revision manager to interrupt this service's running work.
    virtual void interruptProcessing() = 0;
    /// Forgets what was processed for this service and uploads every store again.
    virtual void uploadAllStoresIfNecessary() = 0;

protected:
    CloudService() = default;
};

} // namespace ondrix
