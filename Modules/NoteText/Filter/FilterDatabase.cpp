/*
 * Defines the interface's virtual destructor once, outside the header.
 */
#include "Filter/FilterDatabase.h"

namespace ondrix {

FilterDatabase::~FilterDatabase() = default;

} // namespace ondrix
