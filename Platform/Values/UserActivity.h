#pragma once
#include "OndrixPlatformExport.h"
#include <QSet>
#include <QString>
#include <QVariantMap>
#include <optional>

namespace platform {

/// An activity the system may offer elsewhere (search, continuing on another
/// device): a plain value; nothing on this platform consumes it.
struct ONDRIX_PLATFORM_EXPORT UserActivity {
    QString activityType;
    QString title;
    QVariantMap userInfo;
    QSet<QString> requiredUserInfoKeys;
    std::optional<QString> persistentIdentifier;
    bool isEligibleForSearch = false;
    bool isEligibleForHandoff = false;
};

} // namespace platform
