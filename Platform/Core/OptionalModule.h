#pragma once
#include "OndrixPlatformExport.h"
#include <bit>
#include <exception>
#include <memory>
#include <mutex>
#include <utility>

namespace platform {

/// The entry function `entryName` of the optional module `moduleName` (its
/// library's name without "lib" and ".so"), loaded on this call if it is not
/// yet. Modules are looked for only beside the loaded platform library,
/// never in a folder named at build time or on a search path the environment
/// chooses. Null when the module is missing, does not load or lacks the
/// entry; that is logged once per module and entry.
[[nodiscard]] ONDRIX_PLATFORM_EXPORT void *optionalModuleEntry(const char *moduleName, const char *entryName);

/// The one implementation of `Interface` a process uses, which an optional
/// module makes the first time it is asked for, so that a program loads the
/// module's outside libraries only once it needs them. The module's entry
/// function takes no arguments and returns a new `Interface` (null when it
/// cannot make one). Safe from any thread.
template <class Interface>
class ONDRIX_PLATFORM_EXPORT OptionalModuleInstallation {
public:
    constexpr OptionalModuleInstallation(const char *moduleName, const char *entryName)
        : m_moduleName(moduleName), m_entryName(entryName) {}
    OptionalModuleInstallation(const OptionalModuleInstallation &) = delete;
    OptionalModuleInstallation &operator=(const OptionalModuleInstallation &) = delete;

    /// The installed implementation, the module's unless one was installed
    /// instead; null when there is none.
    [[nodiscard]] std::shared_ptr<const Interface> installed() {
        loadOnce();
        const std::lock_guard lock(m_mutex);
        return m_installed;
    }

    /// Installs an implementation (null removes it) and returns the one it
    /// replaces, which is the module's if none was installed before.
    std::shared_ptr<const Interface> install(std::shared_ptr<const Interface> implementation) {
        loadOnce();
        const std::lock_guard lock(m_mutex);
        return std::exchange(m_installed, std::move(implementation));
    }

private:
    void loadOnce() {
        std::call_once(m_loaded, [this] {
            std::shared_ptr<const Interface> made;
            if (void *entry = optionalModuleEntry(m_moduleName, m_entryName)) {
                try {
                    made.reset(std::bit_cast<Interface *(*)()>(entry)());
                } catch (const std::exception &) {
                    // A module that cannot make its implementation is one
                    // that is not there.
                }
            }
            const std::lock_guard lock(m_mutex);
            m_installed = std::move(made);
        });
    }

    const char *m_moduleName;
    const char *m_entryName;
    std::once_flag m_loaded;
    std::mutex m_mutex;
    std::shared_ptr<const Interface> m_installed;
};

} // namespace platform

/// Defines an interface's destructor and its static `installed()` and
/// `install()` over the one installation of the process, in the interface's
/// own source file (inside its namespace). The installation is never
/// destroyed: a worker thread may still use it while the process ends.
#define ONDRIX_OPTIONAL_MODULE_INTERFACE(Interface, moduleName, entryName)                                        \
    Interface::~Interface() = default;                                                                          \
    static ::platform::OptionalModuleInstallation<Interface> &installationOf##Interface() {                     \
        static auto *installation = new ::platform::OptionalModuleInstallation<Interface>(moduleName, entryName); \
        return *installation;                                                                                   \
    }                                                                                                           \
    std::shared_ptr<const Interface> Interface::installed() { return installationOf##Interface().installed(); } \
    std::shared_ptr<const Interface> Interface::install(std::shared_ptr<const Interface> implementation) {      \
        return installationOf##Interface().install(std::move(implementation));                                  \
    }
