/*
 * Converts urgency classes to and from their fixed integers and ranks them for scheduling.
 */
#include "Platform/Dispatch/QualityOfService.h"

namespace platform {

int rawValue(QualityOfService qualityOfService) { return static_cast<int>(qualityOfService); }

// An integer without a class gives an empty optional: 25 (0x19) gives `userInitiated`, 24 gives
// nothing.
template <> std::optional<QualityOfService> fromRawValue<QualityOfService>(int rawValue) {
    switch (rawValue) {
    case 0x21: return QualityOfService::userInteractive;
    case 0x19: return QualityOfService::userInitiated;
    case 0x11: return QualityOfService::utility;
    case 0x09: return QualityOfService::background;
    case -1: return QualityOfService::default_;
    default: return std::nullopt;
    }
}

// The raw values cannot give this order, since `default_` is -1 yet ranks in the middle.
int urgencyRank(QualityOfService qualityOfService) {
    switch (qualityOfService) {
    case QualityOfService::background: return 0;
    case QualityOfService::utility: return 1;
    case QualityOfService::default_: return 2;
    case QualityOfService::userInitiated: return 3;
    case QualityOfService::userInteractive: return 4;
    }
    // Keeps the result within 0 to 4, which the worker pool relies on as an array index.
    return 2;
}

} // namespace platform
