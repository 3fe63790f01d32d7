#include "Sources/Controller/AlertPresenter.h"
#include "Sources/Controller/ShareViewPort.h"

namespace ondrix {

AlertPresenter::~AlertPresenter() = default;
ShareViewPort::~ShareViewPort() = default;

} // namespace ondrix
