/*
 * Defines the index interface's virtual destructor once, outside the header.
 */
#include "Filter/SearchIndex.h"

namespace ondrix {

SearchIndex::~SearchIndex() = default;

} // namespace ondrix
