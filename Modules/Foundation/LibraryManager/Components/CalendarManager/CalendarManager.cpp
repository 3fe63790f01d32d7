#include "LibraryManager/Components/CalendarManager/CalendarManager.h"

namespace ondrix {

CalendarManager::~CalendarManager() = default;

} // namespace ondrix
