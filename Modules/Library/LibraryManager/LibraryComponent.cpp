/*
 * Defines the virtual destructor of the abstract component base out of line.
 */
#include "LibraryManager/LibraryComponent.h"

namespace ondrix {

LibraryComponent::~LibraryComponent() = default;

} // namespace ondrix
