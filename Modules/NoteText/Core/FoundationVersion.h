#pragma once
#include <QString>

namespace ondrix {

/// The framework's version, as the deliverables' Info.plist files carry it.
QString foundationVersion();

} // namespace ondrix
