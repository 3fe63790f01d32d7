// Device records from arbitrary property-list bytes: reading either fails
// with PropertyListError or gives a device whose own property list reads
// back to an equal device.
#include <QByteArray>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include "LibraryManager/Models/SettingsParts/Device.h"
#include "Platform/Values/PropertyListError.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    std::optional<ondrix::Device> device;
    try {
        device = ondrix::Device::withPropertyList(bytes);
    } catch (const platform::PropertyListError &) {
        return 0;
    }
    const std::optional<QByteArray> written = device->propertyList();
    if (!written) {
        std::fprintf(stderr, "device without property list: %s\n", qPrintable(device->debugDescription()));
        std::abort();
    }
    if (!(ondrix::Device::withPropertyList(*written) == *device)) {
        std::fprintf(stderr, "device differs after a round trip: %s\n", qPrintable(device->debugDescription()));
        std::abort();
    }
    (void)device->description();
    (void)device->modelDescription();
    return 0;
}
