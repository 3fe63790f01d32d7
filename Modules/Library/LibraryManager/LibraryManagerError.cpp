/*
 * Makes the error for a library whose device record is too new, and its message. The factory hands
 * the device to the private constructor, which stores its own immutable copy, and description
 * later reads the version and device text from there.
 */
#include "LibraryManager/LibraryManagerError.h"

#include "LibraryManager/Models/SettingsParts/Device.h"

namespace ondrix {

LibraryManagerError::LibraryManagerError(Case errorCase, const Device &device)
    : m_case(errorCase), m_device(std::make_shared<const Device>(device)) {}

LibraryManagerError LibraryManagerError::incompatibleDevice(const Device &device) {
    return LibraryManagerError(Case::incompatibleDevice, device);
}

// Copies of the error share one device, which is const and so cannot change under them.
LibraryManagerError::LibraryManagerError(const LibraryManagerError &) = default;
LibraryManagerError &LibraryManagerError::operator=(const LibraryManagerError &) = default;
LibraryManagerError::~LibraryManagerError() = default;

QString LibraryManagerError::domain() const { return QStringLiteral("LibraryManagerError"); }

int LibraryManagerError::code() const { return static_cast<int>(m_case); }

QString LibraryManagerError::description() const {
    switch (m_case) {
    case Case::incompatibleDevice:
        return QStringLiteral("The library was written by a newer version (data model %1) on the device %2.")
            .arg(m_device->modelVersion())
            .arg(m_device->description());
    }
    // Reached only by a value outside the enumeration.
    return {};
}

} // namespace ondrix
