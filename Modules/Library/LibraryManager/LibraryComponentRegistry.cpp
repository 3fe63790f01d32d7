/*
 * Keeps the tables that map a component or service kind to the factory that makes it. One
 * process-wide table sits behind a mutex and is reached through static functions, which either
 * enter a factory or hand out a copy; a plain registry object has no lock of its own. Every entry,
 * standard or not, goes through the two setters, which refuse kinds that cannot be created.
 */
#include "LibraryManager/LibraryComponentRegistry.h"

#include <mutex>
#include "LibraryManager/Components/ContactsManager/ContactsManager.h"
#include "LibraryManager/LibraryService.h"
#include "OrvexFoundation/Core/FatalError.h"

namespace ondrix {

namespace {

// Pairs the process's registry with the mutex that guards it; the static functions below hold the
// lock for their whole access.
struct StandardTable {
    std::mutex mutex;
    LibraryComponentRegistry registry;

    StandardTable() {
        // Enters the factory in the member directly, because registerStandardComponent would call
        // standardTable() again while its static is still being built.
        registry.setComponentFactory(LibraryComponentType::contactsManager, [](LibraryManager &manager) {
            return std::make_shared<ContactsManager>(manager);
        });
    }
};

StandardTable &standardTable() {
    // A function-local static is built on first use, so registrations made during static
    // initialisation of other source files find a finished table.
    static StandardTable table;
    return table;
}

} // namespace

LibraryComponentRegistry::LibraryComponentRegistry() = default;

LibraryComponentRegistry LibraryComponentRegistry::standard() {
    StandardTable &table = standardTable();
    std::lock_guard lock(table.mutex);
    // The copy is made before the lock is released, so later registrations do not show up in it.
    return table.registry;
}

void LibraryComponentRegistry::registerStandardComponent(LibraryComponentType type, ComponentFactory factory) {
    StandardTable &table = standardTable();
    std::lock_guard lock(table.mutex);
    table.registry.setComponentFactory(type, std::move(factory));
}

void LibraryComponentRegistry::registerStandardService(LibraryServiceType type, ServiceFactory factory) {
    StandardTable &table = standardTable();
    std::lock_guard lock(table.mutex);
    table.registry.setServiceFactory(type, std::move(factory));
}

void LibraryComponentRegistry::setComponentFactory(LibraryComponentType type, ComponentFactory factory) {
    // The check comes before the insert, so a refused kind never enters the table.
    if (!isCreatable(type))
        orvex::fatalError(QStringLiteral("A library manager cannot create components of the kind ") + name(type));
    m_components.insert(type, std::move(factory));
}

void LibraryComponentRegistry::setServiceFactory(LibraryServiceType type, ServiceFactory factory) {
    if (!isCreatable(type))
        orvex::fatalError(QStringLiteral("A library manager cannot create services of the kind ") + name(type));
    m_services.insert(type, std::move(factory));
}

LibraryComponentRegistry::ComponentFactory LibraryComponentRegistry::componentFactory(LibraryComponentType type) const {
    // A kind without an entry yields an empty std::function; test it before calling, since calling
    // an empty one throws std::bad_function_call.
    return m_components.value(type);
}

LibraryComponentRegistry::ServiceFactory LibraryComponentRegistry::serviceFactory(LibraryServiceType type) const {
    return m_services.value(type);
}

bool LibraryComponentRegistry::isCreatable(LibraryComponentType type) {
    // Has no default branch, so a compiler can warn when a new kind is not sorted into one of the
    // two groups.
    switch (type) {
    case LibraryComponentType::storeManager:
    case LibraryComponentType::changeSetManager:
    case LibraryComponentType::ioManager:
    case LibraryComponentType::revisionManager:
    case LibraryComponentType::calendarManager:
    case LibraryComponentType::contactsManager:
        return true;
    case LibraryComponentType::ioComponent:
    case LibraryComponentType::manifest:
    case LibraryComponentType::service:
        return false;
    }
    return false;
}

bool LibraryComponentRegistry::isCreatable(LibraryServiceType type) {
    return type != LibraryServiceType::none;
}

} // namespace ondrix
