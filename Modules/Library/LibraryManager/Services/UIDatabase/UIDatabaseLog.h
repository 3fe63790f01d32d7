#pragma once
#include "OrvexFoundation/Logging/Logger.h"

namespace ondrix {

/// The log channel of everything the UI database does.
[[nodiscard]] const orvex::Logger::Channel &uiDatabaseLogChannel();

} // namespace ondrix
