#pragma once
#include "OndrixLibraryExport.h"
#include "LibraryManager/Components/RevisionManager/RevisionManagerOperation.h"

namespace ondrix {

/// Tells one service that a store was deleted; ends with the service's answer.
class ONDRIX_LIBRARY_EXPORT RevisionManagerDeletionOperation final : public RevisionManagerOperation {
public:
    RevisionManagerDeletionOperation(const QString &storeIdentifier, const std::shared_ptr<LibraryService> &service);
    ~RevisionManagerDeletionOperation() override;

    void begin() override;

protected:
    [[nodiscard]] QString className() const override { return QStringLiteral("RevisionManagerDeletionOperation"); }
};

} // namespace ondrix
