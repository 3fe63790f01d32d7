#pragma once
#include "OndrixLibraryExport.h"

class QString;

namespace ondrix {

/// A service that works in the library's cloud container: the library tells
/// it the container's identifier as it creates it.
class ONDRIX_LIBRARY_EXPORT UbiquityContainerUser {
public:
    virtual ~UbiquityContainerUser() = default;

    virtual void setUbiquityContainerIdentifier(const QString &identifier) = 0;

protected:
    UbiquityContainerUser() = default;
    UbiquityContainerUser(const UbiquityContainerUser &) = default;
    UbiquityContainerUser &operator=(const UbiquityContainerUser &) = default;
};

} // namespace ondrix
