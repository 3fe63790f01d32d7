#pragma once
#include "OndrixLibraryExport.h"
#include <memory>
#include "Platform/Core/Error.h"

namespace ondrix {

class Device;

/// Why a library cannot be opened by this program.
class ONDRIX_LIBRARY_EXPORT LibraryManagerError : public platform::Error {
public:
    enum class Case {
        /// The device record was written by a newer data model than this
        /// program's (the library's own, or one the UI database knows).
        incompatibleDevice,
    };

    static LibraryManagerError incompatibleDevice(const Device &device);

    LibraryManagerError(const LibraryManagerError &);
    LibraryManagerError &operator=(const LibraryManagerError &);
    ~LibraryManagerError() override;

    [[nodiscard]] Case errorCase() const { return m_case; }
    /// The device that is too new.
    [[nodiscard]] const Device &device() const { return *m_device; }
    [[nodiscard]] QString domain() const override;
    [[nodiscard]] int code() const override;
    [[nodiscard]] QString description() const override;

private:
    LibraryManagerError(Case errorCase, const Device &device);

    Case m_case;
    std::shared_ptr<const Device> m_device;
};

} // namespace ondrix
