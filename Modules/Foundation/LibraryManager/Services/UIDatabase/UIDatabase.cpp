#include "LibraryManager/Services/UIDatabase/UIDatabase.h"

namespace ondrix {

UIDatabase::~UIDatabase() = default;

} // namespace ondrix
