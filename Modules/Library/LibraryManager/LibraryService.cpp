/*
 * Defines the service base class's destructor, with default behaviour, out of line.
 */
#include "LibraryManager/LibraryService.h"

namespace ondrix {

LibraryService::~LibraryService() = default;

} // namespace ondrix
