#include "Sources/Controller/ShareViewPort.h"

namespace ondrix {

ShareViewPort::~ShareViewPort() = default;

} // namespace ondrix
