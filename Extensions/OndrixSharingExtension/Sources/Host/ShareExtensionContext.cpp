#include "Sources/Host/ShareExtensionContext.h"

namespace ondrix {

ShareExtensionContext::ShareExtensionContext(QList<platform::ExtensionItem> items, std::function<void()> onCompletion)
    : m_items(std::move(items)), m_onCompletion(std::move(onCompletion)) {}

void ShareExtensionContext::completeRequest(const QList<platform::ExtensionItem> &items,
                                            const std::function<void(bool expired)> &completionHandler) {
    // A request ends once; a second Done (a double click) must not run the
    // program's ending twice.
    const bool expired = m_completions > 0;
    ++m_completions;
    m_returnedItemCount = items.size();
    if (completionHandler)
        completionHandler(expired);
    if (!expired && m_onCompletion)
        m_onCompletion();
}

} // namespace ondrix
