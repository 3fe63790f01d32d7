#pragma once
#include "OndrixLibraryExport.h"
#include <QHash>
#include <functional>
#include <memory>
#include "LibraryManager/LibraryComponentType.h"
#include "LibraryManager/LibraryServiceType.h"

namespace ondrix {

class LibraryComponent;
class LibraryManager;
class LibraryService;

/// How a library manager makes the components and services its lists name:
/// one factory per kind, each given the manager that will own the object.
///
/// `standard()` is the process's own table: the contacts manager is in it
/// from the start, and each other subsystem enters its component or service
/// when it is linked in. A manager copies the table it is given when it is
/// made, so tests hand a manager a table of stand-ins.
class ONDRIX_LIBRARY_EXPORT LibraryComponentRegistry {
public:
    using ComponentFactory = std::function<std::shared_ptr<LibraryComponent>(LibraryManager &)>;
    using ServiceFactory = std::function<std::shared_ptr<LibraryService>(LibraryManager &)>;

    /// An empty table.
    LibraryComponentRegistry();

    /// A copy of the process's table as it is now. Safe from any thread.
    [[nodiscard]] static LibraryComponentRegistry standard();
    /// Enters or replaces a factory in the process's table.
    static void registerStandardComponent(LibraryComponentType type, ComponentFactory factory);
    static void registerStandardService(LibraryServiceType type, ServiceFactory factory);

    /// Enters or replaces a factory in this table. The kinds that describe
    /// objects made elsewhere (`ioComponent`, `manifest`, `service`, the
    /// service kind `none`) take no factory: asking is a programming error.
    void setComponentFactory(LibraryComponentType type, ComponentFactory factory);
    void setServiceFactory(LibraryServiceType type, ServiceFactory factory);

    /// Null when the table has no factory for the kind.
    [[nodiscard]] ComponentFactory componentFactory(LibraryComponentType type) const;
    [[nodiscard]] ServiceFactory serviceFactory(LibraryServiceType type) const;

    /// Whether a library manager can be asked to create the kind at all.
    [[nodiscard]] static bool isCreatable(LibraryComponentType type);
    [[nodiscard]] static bool isCreatable(LibraryServiceType type);

private:
    QHash<LibraryComponentType, ComponentFactory> m_components;
    QHash<LibraryServiceType, ServiceFactory> m_services;
};

} // namespace ondrix
