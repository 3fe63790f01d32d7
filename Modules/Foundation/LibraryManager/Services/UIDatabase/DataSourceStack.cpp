#include "LibraryManager/Services/UIDatabase/DataSourceStack.h"

namespace ondrix {

DataSourceStack::~DataSourceStack() = default;

} // namespace ondrix
