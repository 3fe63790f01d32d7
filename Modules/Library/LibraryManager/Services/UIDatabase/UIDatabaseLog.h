#pragma once
#include "OndrixLibraryExport.h"
#include "OrvexFoundation/Logging/Logger.h"

namespace ondrix {

/// The log channel of everything the UI database does.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT const orvex::Logger::Channel &uiDatabaseLogChannel();

} // namespace ondrix
