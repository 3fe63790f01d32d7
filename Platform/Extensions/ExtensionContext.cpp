/*
 * Defines the interface's destructor out of line, giving its vtable one home.
 */
#include "Platform/Extensions/ExtensionContext.h"

namespace platform {

ExtensionContext::~ExtensionContext() = default;

} // namespace platform
