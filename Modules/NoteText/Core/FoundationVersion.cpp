/*
 * Supplies the version text from a single literal, with no lookup at run time.
 */
#include "Core/FoundationVersion.h"

namespace ondrix {

QString foundationVersion() { return QStringLiteral("1.0.0"); }

} // namespace ondrix
