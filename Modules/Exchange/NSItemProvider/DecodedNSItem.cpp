/*
 * Defines the destructor out of line, giving the class's type information one home.
 */
#include "NSItemProvider/DecodedNSItem.h"

namespace ondrix {

DecodedNSItem::~DecodedNSItem() = default;

} // namespace ondrix
