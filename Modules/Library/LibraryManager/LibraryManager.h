#pragma once
#include "OndrixLibraryExport.h"
#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>
#include "LibraryManager/LibraryComponentRegistry.h"
#include "LibraryManager/LibraryComponentState.h"
#include "LibraryManager/LibraryComponentType.h"
#include "LibraryManager/LibraryDirectory.h"
#include "LibraryManager/LibraryServiceType.h"
#include "LibraryManager/RootsConfiguration.h"
#include "OrvexFoundation/Concurrency/SafeProperty.h"
#include "Platform/Dates/Date.h"

namespace ondrix {

class CalendarManager;
class CloudKitService;
class ContactsManager;
class Device;
class Extension;
class LibraryExtensions;
class DropboxService;
class FullTextSearchService;
class IOManager;
class LibraryComponent;
class LibraryService;
class MirrorService;
class UIDatabase;
class UndoService;

/// One open library: its roots, the registry of its components and
/// services, this installation's device record, and the lifecycle that
/// drives all of them together.
///
/// Lifecycle: `setup()`, `awake()`, `start()`, then `suspend()` and
/// `unsuspend()` in turn, `waitUntilFinished()` at any time, `tearDown()`.
/// Every step visits the components before the services; `awake()`,
/// `start()` and `unsuspend()` go through each registry in its order,
/// `suspend()`, `waitUntilFinished()` and `tearDown()` in the reverse order.
/// A step called in the wrong state throws LibraryComponentStateError
/// before it does anything. A component's failure in set-up, awakening,
/// start or tear-down is thrown wrapped with the step's text and keeps the
/// manager in the step's working state; a LibraryComponentStateError from a
/// component ends the step's visits quietly and the step still completes.
///
/// The steps run on the caller's thread; one thread drives a manager at a
/// time. The registries, the current device and the flags may be read from
/// any thread.
///
/// Managers are shared objects (the device-name refresh that `awake()`
/// starts in the background keeps its manager alive while it runs), so they
/// are made with `create`. Destroying a manager tears nothing down: callers
/// call `tearDown()` first.
class ONDRIX_LIBRARY_EXPORT LibraryManager : public std::enable_shared_from_this<LibraryManager> {
public:
    using ComponentRegistry = std::vector<std::pair<LibraryComponentType, std::shared_ptr<LibraryComponent>>>;
    using ServiceRegistry = std::vector<std::pair<LibraryServiceType, std::shared_ptr<LibraryService>>>;

    /// Components made when no list is given, in this order.
    [[nodiscard]] static QList<LibraryComponentType> defaultComponents();
    /// Services made when no list is given, in this order (the mirror
    /// service only runs when a list names it).
    [[nodiscard]] static QList<LibraryServiceType> defaultServices();

    /// A manager over the roots, to create the listed components and
    /// services with `factories`. Reads and creates nothing on disk. An
    /// empty list stays empty; no list gives the defaults. Listing a kind no
    /// manager can create (`ioComponent`, `manifest`, `service`, the service
    /// `none`) or a custom root that is no absolute file location is a
    /// programming error that stops the process.
    [[nodiscard]] static std::shared_ptr<LibraryManager>
    create(const RootsConfiguration &roots, const std::optional<QList<LibraryComponentType>> &components = std::nullopt,
           const std::optional<QList<LibraryServiceType>> &services = std::nullopt,
           const LibraryComponentRegistry &factories = LibraryComponentRegistry::standard());

    ~LibraryManager();
    LibraryManager(const LibraryManager &) = delete;
    LibraryManager &operator=(const LibraryManager &) = delete;

    // Roots and folders.

    [[nodiscard]] QUrl privateRoot() const;
    void setPrivateRoot(const QUrl &privateRoot);
    [[nodiscard]] QUrl sharedRoot() const;
    void setSharedRoot(const QUrl &sharedRoot);
    /// A folder of the library for the manager's roots; creates nothing.
    [[nodiscard]] QUrl directoryURL(LibraryDirectory directory) const;

    // Registries.

    /// In the order the lifecycle steps visit them going up.
    [[nodiscard]] ComponentRegistry components() const;
    [[nodiscard]] ServiceRegistry services() const;
    [[nodiscard]] std::shared_ptr<LibraryComponent> component(LibraryComponentType type) const;
    /// Whether the library was made with a component of the type: true
    /// during set-up already, before the component itself is made.
    [[nodiscard]] bool setsUpComponent(LibraryComponentType type) const;
    [[nodiscard]] std::shared_ptr<LibraryService> service(LibraryServiceType type) const;

    /// The registered component of the class's own kind as that class; null
    /// when there is none or it is of another class.
    template <typename Component>
    [[nodiscard]] std::shared_ptr<Component> component() const {
        return std::dynamic_pointer_cast<Component>(component(Component::componentType));
    }
    template <typename Service>
    [[nodiscard]] std::shared_ptr<Service> service() const {
        return std::dynamic_pointer_cast<Service>(service(Service::serviceType));
    }

    [[nodiscard]] std::shared_ptr<IOManager> ioManager() const;
    [[nodiscard]] std::shared_ptr<CalendarManager> calendarManager() const;
    [[nodiscard]] std::shared_ptr<ContactsManager> contactsManager() const;
    [[nodiscard]] std::shared_ptr<UIDatabase> uiDatabase() const;
    [[nodiscard]] std::shared_ptr<MirrorService> mirrorService() const;
    [[nodiscard]] std::shared_ptr<CloudKitService> cloudKitService() const;
    [[nodiscard]] std::shared_ptr<FullTextSearchService> fullTextSearchService() const;
    [[nodiscard]] std::shared_ptr<UndoService> undoService() const;
    [[nodiscard]] std::shared_ptr<DropboxService> dropboxService() const;

    // State.

    [[nodiscard]] LibraryComponentState state() const { return m_state.load(); }
    /// No device record existed when set-up began.
    [[nodiscard]] bool isFirstRun() const { return m_isFirstRun.load(); }
    /// Set-up changed the stored device record.
    [[nodiscard]] bool didUpdateCurrentDeviceInfo() const { return m_didUpdateCurrentDeviceInfo.load(); }
    /// Set-up raised the record's model version to this program's.
    [[nodiscard]] bool hasPerformedUpgrade() const { return m_hasPerformedUpgrade.load(); }
    /// The record was written by a newer data model than this program's.
    [[nodiscard]] bool isAttemptingDowngrade() const { return m_isAttemptingDowngrade.load(); }

    // Device identity. The members that read the current device are for use
    // after set-up filled it; earlier use stops the process.

    [[nodiscard]] std::optional<Device> currentDevice() const;
    void setCurrentDevice(const std::optional<Device> &device);
    [[nodiscard]] QString currentDeviceIdentifier() const;
    [[nodiscard]] bool isCurrent(const Device &device) const;
    [[nodiscard]] std::optional<QString> currentDeviceName() const;
    /// The current device's owner, else the full name of the user account.
    [[nodiscard]] QString libraryOwner() const;
    /// Stores the owner in the current device and saves the record at once.
    void setLibraryOwner(const QString &libraryOwner);
    [[nodiscard]] std::optional<platform::Date> creationDate() const;
    /// Both roots are one folder: the main application's own library.
    [[nodiscard]] bool isMainApplication() const;
    /// The roots differ: an app extension's library.
    [[nodiscard]] bool isExtension() const;
    /// Whether the running program is an auxiliary application (its
    /// Info.plist says so); read anew on every call.
    [[nodiscard]] static bool isAuxiliaryApplication();
    /// The main application's device: the current one in the main
    /// application, otherwise read from the main application's record once
    /// it exists (then kept).
    [[nodiscard]] std::optional<Device> applicationDevice() const;
    [[nodiscard]] QString applicationDeviceIdentifier() const;
    /// The same test as `isCurrent`.
    [[nodiscard]] bool isMainApplication(const Device &device) const;
    /// Writes the current device's record atomically and mirrors it into the
    /// UI database when the library has one. Failures are logged.
    void saveCurrentDeviceInfo();

    // Locations shared by every deliverable (fixed at their first use).

    [[nodiscard]] static QString identifierSuffix();
    [[nodiscard]] static QString containerSuffix();
    [[nodiscard]] static QString appGroupRoot();
    [[nodiscard]] static QString appGroupIdentifier();
    [[nodiscard]] static QString ubiquityContainerIdentifier();
    /// "Release"/"Application" in the app-group container.
    [[nodiscard]] static QUrl standardApplicationRoot();
    /// The same location for programs that must keep running without a
    /// library (the widget): none, instead of stopping the program, when
    /// there is no app-group container. Fixed at the first use.
    [[nodiscard]] static std::optional<QUrl> standardApplicationRootIfAvailable();
    /// "Release"/"Extensions"/<bundle name> in the app-group container.
    [[nodiscard]] static QUrl standardExtensionRoot();
    /// "Ondrix" in the user's Documents folder, where older versions kept
    /// the library.
    [[nodiscard]] static QUrl legacyPrivateRoot();
    /// A folder inside "Release" of the app-group container (inside `in`
    /// when given). Creates nothing. A program without app-group container
    /// stops with "Failed to locate the Shared Documents directory".
    [[nodiscard]] static QUrl directoryInAppGroup(const QString &named, const std::optional<QString> &in = std::nullopt);
    /// Puts a copy of the library folder `withDataRootedAt` in place of the
    /// main application's library. The old library stays in place until the
    /// copy is complete; a failure is thrown and leaves it untouched.
    static void replaceApplicationDataAtDefaultLocation(const QUrl &withDataRootedAt);

    // Lifecycle.

    void setup();
    void awake();
    void start(bool inSuspendedState);
    void suspend();
    void unsuspend();
    void waitUntilFinished();
    void tearDown();
    /// Throws LibraryManagerError::incompatibleDevice when the library was
    /// written by a newer data model than this program's.
    void verifyDeviceCompatibility() const;
    /// Runs `body` once with undo registration switched off when the library
    /// runs an undo service with an undo manager (nested calls keep it off
    /// until the outermost one ends); otherwise simply runs it. Rethrows
    /// what the body throws.
    void performSuppressingUndoRegistration(const std::function<void()> &duringExecutionOf);
    /// Before a save of the UI database made by `source`: has the undo
    /// service write the window's view state into the database, so that
    /// undoing the save can bring that view back. Nothing for the undo
    /// service's own saves, nor while undo steps are not being recorded.
    void snapshotViewStateBeforeSaving(const std::shared_ptr<const void> &source);

    /// The app extensions installed beside the shared root, as last scanned
    /// (set-up scans them).
    [[nodiscard]] QSet<Extension> extensions() const;
    [[nodiscard]] QSet<QString> extensionDeviceIdentifiers() const;
    [[nodiscard]] bool isExtension(const Device &device) const;
    /// Scans the installed extensions anew.
    void registerExtensions();
    /// Takes over the stores the extensions changed since the last call.
    void checkForLocalChanges();

private:
    LibraryManager(const RootsConfiguration &roots, QList<LibraryComponentType> components,
                   QList<LibraryServiceType> services, LibraryComponentRegistry factories);

    enum class VisitOrder { forward, reversed };
    [[nodiscard]] std::vector<std::shared_ptr<LibraryComponent>> visitList(VisitOrder order) const;
    /// Runs `step` on every component and service; wraps failures with
    /// `failureText` in front, and ends quietly on a state error.
    void visitAll(VisitOrder order, const std::function<void(LibraryComponent &)> &step, const QString &failureText);
    /// Runs `step` on every active component and service; logs failures
    /// with `failureVerb` ("suspend").
    void visitActive(VisitOrder order, const std::function<void(LibraryComponent &)> &step, const QString &failureVerb);
    [[noreturn]] void throwWrapped(const QString &description) const;

    void setupComponentsAndServices();
    void scanInstalledExtensions();

    void migrateLegacyLibraryIfNeeded();
    void createDirectory(LibraryDirectory directory);

    [[nodiscard]] Device requireCurrentDevice() const;
    [[nodiscard]] QUrl infoPlistURL() const;
    [[nodiscard]] std::optional<Device> readDevice(const QUrl &at) const;
    void updateCurrentDeviceInfo();
    [[nodiscard]] static Device makeNewCurrentDevice();
    void setCurrentDeviceName(const std::optional<QString> &name);
    void scheduleCurrentDeviceNameRefresh();

    mutable std::mutex m_mutex;   // guards the roots, the registries and the application device
    QUrl m_privateRoot;
    QUrl m_sharedRoot;
    std::optional<QUrl> m_migrationRoot;
    QList<LibraryComponentType> m_componentsToSetup;
    ComponentRegistry m_components;
    QList<LibraryServiceType> m_servicesToSetup;
    ServiceRegistry m_services;
    LibraryComponentRegistry m_factories;
    std::shared_ptr<LibraryExtensions> m_extensions;

    std::atomic<LibraryComponentState> m_state{LibraryComponentState::uninitialized};
    std::atomic<bool> m_isFirstRun{false};
    std::atomic<bool> m_didUpdateCurrentDeviceInfo{false};
    std::atomic<bool> m_hasPerformedUpgrade{false};
    std::atomic<bool> m_isAttemptingDowngrade{false};

    orvex::SafeProperty<std::shared_ptr<const Device>> m_currentDevice;
    mutable std::shared_ptr<const Device> m_applicationDevice;
};

} // namespace ondrix
