#pragma once
#include "OndrixShareKitExport.h"
#include <functional>
#include "Platform/Extensions/ExtensionContext.h"

namespace ondrix {

/// The context the share program hands its controller: the items read from
/// the command line, and the completion that ends the program. It records
/// how often the request was completed so tests can see that Done or Cancel
/// completed it exactly once.
class ONDRIX_SHARE_KIT_EXPORT ShareExtensionContext final : public platform::ExtensionContext {
public:
    explicit ShareExtensionContext(QList<platform::ExtensionItem> items, std::function<void()> onCompletion = {});

    [[nodiscard]] QList<platform::ExtensionItem> inputItems() const override { return m_items; }
    void completeRequest(const QList<platform::ExtensionItem> &items,
                         const std::function<void(bool expired)> &completionHandler) override;

    [[nodiscard]] int completions() const { return m_completions; }
    [[nodiscard]] qsizetype returnedItemCount() const { return m_returnedItemCount; }

private:
    QList<platform::ExtensionItem> m_items;
    std::function<void()> m_onCompletion;
    int m_completions = 0;
    qsizetype m_returnedItemCount = 0;
};

} // namespace ondrix
