#pragma once
#include "OndrixListsExport.h"
#include <QString>

namespace ondrix {

struct AutomationRequest;

/// Whether a request may be carried out, and whether a callback URL may be
/// opened. An automation URL can come from any program or web page and
/// names its own callbacks, so whoever carries requests out asks this first:
/// before the automator runs, and before a callback opens.
class ONDRIX_LISTS_EXPORT AutomationAuthorization {
public:
    virtual ~AutomationAuthorization();
    [[nodiscard]] virtual bool mayAutomate(const AutomationRequest &request) const = 0;
    [[nodiscard]] virtual bool mayOpenCallback(const QString &url) const = 0;
};

/// Carries out every request and opens only callbacks of the web ("http",
/// "https") and of our own schemes, letter case ignored: any other scheme
/// could start a program of the caller's choosing.
class ONDRIX_LISTS_EXPORT StandardAutomationAuthorization final : public AutomationAuthorization {
public:
    [[nodiscard]] bool mayAutomate(const AutomationRequest &request) const override;
    [[nodiscard]] bool mayOpenCallback(const QString &url) const override;
};

} // namespace ondrix
