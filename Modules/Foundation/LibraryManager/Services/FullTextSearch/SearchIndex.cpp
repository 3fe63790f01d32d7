#include "LibraryManager/Services/FullTextSearch/SearchIndex.h"

namespace ondrix {

SearchIndex::~SearchIndex() = default;

} // namespace ondrix
