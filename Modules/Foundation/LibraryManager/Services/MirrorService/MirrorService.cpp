#include "LibraryManager/Services/MirrorService/MirrorService.h"

namespace ondrix {

MirrorService::~MirrorService() = default;

} // namespace ondrix
