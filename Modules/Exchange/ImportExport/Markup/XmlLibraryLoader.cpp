/*
 * Looks up the module's function table once and shares it with all callers. A null result is kept
 * as well, so later calls throw again without another attempt to load the module.
 */
#include "ImportExport/Markup/XmlLibraryLoader.h"
#include <QString>
#include "Platform/Core/Error.h"
#include "Platform/Core/OptionalModule.h"

namespace ondrix {

const XmlLibrary &xmlLibrary() {
    static const XmlLibrary *const library = [] {
        using Entry = const XmlLibrary *(*)();
        void *entry = platform::optionalModuleEntry("OndrixXml", "ondrixXmlLibrary");
        return entry ? reinterpret_cast<Entry>(entry)() : nullptr;
    }();
    if (!library)
        throw platform::Error(QStringLiteral("OndrixXmlErrorDomain"), 1,
                              QStringLiteral("HTML, XML and ENEX cannot be read: the module OndrixXml is missing"));
    return *library;
}

} // namespace ondrix
