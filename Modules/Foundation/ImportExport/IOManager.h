#pragma once
#include "LibraryManager/LibraryComponent.h"

namespace ondrix {

/// The component that runs imports and exports through its IO components
/// (kind `ioManager`); its IO components report the kind `ioComponent`.
class IOManager : public LibraryComponent {
public:
    static constexpr LibraryComponentType componentType = LibraryComponentType::ioManager;

    ~IOManager() override;

    [[nodiscard]] LibraryComponentType libraryComponentType() const override { return componentType; }

protected:
    IOManager() = default;
};

} // namespace ondrix
