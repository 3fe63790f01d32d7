#pragma once
#include "ImportExport/Markup/Xml/XmlLibrary.h"

namespace ondrix {

/// libxml2, from the module OndrixXml, loaded on the first call. Throws
/// platform::Error naming the module when it is missing or cannot be loaded.
[[nodiscard]] const XmlLibrary &xmlLibrary();

} // namespace ondrix
