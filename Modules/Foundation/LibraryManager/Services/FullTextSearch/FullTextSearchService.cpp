#include "LibraryManager/Services/FullTextSearch/FullTextSearchService.h"

namespace ondrix {

FullTextSearchService::~FullTextSearchService() = default;

} // namespace ondrix
