#pragma once
#include "OndrixPlatformExport.h"
#include <QList>
#include <functional>
#include "Platform/Extensions/ExtensionItem.h"

namespace platform {

/// What the program that started a share extension hands it: the items to
/// share, and the way to say that the request is finished.
class ONDRIX_PLATFORM_EXPORT ExtensionContext {
public:
    virtual ~ExtensionContext();

    [[nodiscard]] virtual QList<ExtensionItem> inputItems() const = 0;

    /// Ends the request, handing back `items` (none for a share); the handler
    /// learns whether the request had already expired.
    virtual void completeRequest(const QList<ExtensionItem> &items,
                                 const std::function<void(bool expired)> &completionHandler) = 0;

protected:
    ExtensionContext() = default;
};

} // namespace platform
