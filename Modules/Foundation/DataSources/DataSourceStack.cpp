#include "DataSources/DataSourceStack.h"

namespace ondrix {

DataSourceStack::~DataSourceStack() = default;

} // namespace ondrix
