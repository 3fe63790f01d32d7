#include "Platform/CalendarStore/CalendarFolderStoreMaker.h"

#include "Platform/Core/OptionalModule.h"

namespace platform {

ONDRIX_OPTIONAL_MODULE_INTERFACE(CalendarFolderStoreMaker, "OndrixVdirCalendarStore", "ondrixMakeCalendarFolderStoreMaker")

} // namespace platform
