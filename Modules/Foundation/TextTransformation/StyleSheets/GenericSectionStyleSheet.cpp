#include "TextTransformation/StyleSheets/GenericSectionStyleSheet.h"

namespace ondrix {

GenericSectionStyleSheet::~GenericSectionStyleSheet() = default;

} // namespace ondrix
