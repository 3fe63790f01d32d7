/*
 * Connects the matcher interface by name to its module's factory function.
 */
#include "Platform/Text/PhoneNumberMatcher.h"

#include "Platform/Core/OptionalModule.h"

namespace platform {

ONDRIX_OPTIONAL_MODULE_INTERFACE(PhoneNumberMatcher, "OndrixPhoneNumbers", "ondrixMakePhoneNumberMatcher")

} // namespace platform
