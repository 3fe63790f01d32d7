/*
 * Holds the out-of-line destructor of the abstract search interface, which gives the class one
 * home for its virtual table.
 */
#include "Filter/SearchService.h"

namespace ondrix {

SearchService::~SearchService() = default;

} // namespace ondrix
