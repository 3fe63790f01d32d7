#pragma once
#include "OndrixShareKitExport.h"
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

namespace ondrix {

/// Fetches the title of a shared web page. One fetch at a time; `cancel`
/// stops it, after which its completion never runs.
class ONDRIX_SHARE_KIT_EXPORT LinkMetadataFetcher {
public:
    /// The page title, or none with the reason.
    using Completion = std::function<void(std::optional<QString> title, QString error)>;

    virtual ~LinkMetadataFetcher();
    /// The completion runs on the main thread, once, unless cancelled.
    virtual void startFetchingMetadata(const QUrl &url, Completion completion) = 0;
    virtual void cancel() = 0;
};

} // namespace ondrix
