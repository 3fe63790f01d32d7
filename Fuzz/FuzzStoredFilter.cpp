// Stored filters from arbitrary property-list bytes (smart overviews and
// sidebar items arrive by sync): reading never crashes, skips what it cannot
// decode, and what it reads writes a dictionary that reads back to itself.
#include <QByteArray>
#include <cstdint>
#include <exception>
#include "Filter/CompoundFilter.h"
#include "FuzzSupport.h"
#include "Platform/Values/PropertyList.h"
#include "Platform/Values/Value.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzsupport::quietLogs();
    QVariant value;
    try {
        value = platform::readPropertyList(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    } catch (const std::exception &) {
        return 0;   // not a property list
    }
    if (platform::valueFamily(value) != platform::ValueFamily::map)
        return 0;
    const ondrix::CompoundFilter filter = ondrix::CompoundFilter::withPropertyDictionary(value.toMap());
    const QVariantMap written = filter.propertyDictionary();
    const ondrix::CompoundFilter readBack = ondrix::CompoundFilter::withPropertyDictionary(written);
    if (!platform::dictionariesEqual(readBack.propertyDictionary(), written))
        fuzzsupport::fail("a stored filter read back differs from what was written");
    (void)filter.debugDescription();
    (void)filter.minimumDescription();
    (void)filter.matchingTerms();
    return 0;
}
