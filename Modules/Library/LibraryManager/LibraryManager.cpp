/*
 * Takes a library's components and services through one shared lifecycle. The constructor picks
 * the roots and keeps the wanted kinds with their factories; setup() turns those into two
 * registries, and the later steps walk a snapshot of both. Set-up, awakening, start and tear-down
 * each enter a working state, do their visits and then enter a resting state, so a step that
 * throws never reaches the resting one. One mutex guards roots and registries, and the visits run
 * without holding it, which lets a component look up others through the manager while it works.
 */
#include "LibraryManager/LibraryManager.h"
#include "LibraryManager/LibraryExtensions.h"

#include <QDir>
#include "Core/CaughtError.h"
#include "Core/FileURL.h"
#include "LibraryManager/Components/CalendarManager/CalendarManager.h"
#include "LibraryManager/Components/ContactsManager/ContactsManager.h"
#include "LibraryManager/LibraryComponent.h"
#include "LibraryManager/LibraryComponentStateError.h"
#include "LibraryManager/LibraryManagerError.h"
#include "LibraryManager/LibraryService.h"
#include "LibraryManager/Models/SettingsParts/Device.h"
#include "LibraryManager/Services/FullTextSearch/FullTextSearchService.h"
#include "LibraryManager/Services/MirrorService/MirrorService.h"
#include "LibraryManager/DeviceIdentityRenewal.h"
#include "LibraryManager/Services/SyncInterfaces/UbiquityContainerUser.h"
#include "LibraryManager/Services/UIDatabase/UIDatabase.h"
#include "LibraryManager/Services/Undo/UndoService.h"
#include "OrvexFoundation/Core/FatalError.h"
#include "OrvexFoundation/Core/MakeError.h"
#include "OrvexFoundation/Logging/Logger.h"

namespace ondrix {

using S = LibraryComponentState;

namespace {

// Codes of the errors the manager reports about itself.
constexpr int componentCannotBeCreatedCode = 60;

// Names the component for log lines. typeid is applied to a reference to a polymorphic object, so
// the result follows the concrete class and not the base class LibraryComponent.
QString describe(const LibraryComponent &component) {
    return orvex::errorDomain(typeid(component));
}

// Both tests are needed: a web address or an empty URL fails the first, while a file URL made from
// the relative path "library" is a local file and is only caught by the second.
void requireAbsoluteFileLocation(const QUrl &url, const char *which) {
    if (!url.isLocalFile() || !QDir::isAbsolutePath(url.toLocalFile()))
        orvex::fatalError(QStringLiteral("The %1 root of a library must be an absolute file location, not '%2'")
                              .arg(QLatin1String(which), url.toString()));
}

} // namespace

// The order carries meaning: setup() creates and sets up one entry after the other, so a component
// can find those listed before it but not yet those after it.
QList<LibraryComponentType> LibraryManager::defaultComponents() {
    using T = LibraryComponentType;
    return {T::storeManager, T::changeSetManager, T::ioManager, T::revisionManager, T::calendarManager,
            T::contactsManager};
}

QList<LibraryServiceType> LibraryManager::defaultServices() {
    using T = LibraryServiceType;
    return {T::uiDatabase, T::fullTextSearchService, T::cloudKitService, T::undoService, T::dropboxService};
}

std::shared_ptr<LibraryManager> LibraryManager::create(const RootsConfiguration &roots,
                                                       const std::optional<QList<LibraryComponentType>> &components,
                                                       const std::optional<QList<LibraryServiceType>> &services,
                                                       const LibraryComponentRegistry &factories) {
    const QList<LibraryComponentType> componentList = components.value_or(defaultComponents());
    const QList<LibraryServiceType> serviceList = services.value_or(defaultServices());
    // Both lists are checked before the object exists, so setup() only meets creatable kinds. A
    // creatable kind that has no factory is another matter: setup() reports that as a thrown error
    // and does not stop the process.
    for (const LibraryComponentType type : componentList) {
        if (!LibraryComponentRegistry::isCreatable(type))
            orvex::fatalError(QStringLiteral("A library manager cannot create components of the kind ") + name(type));
    }
    for (const LibraryServiceType type : serviceList) {
        if (!LibraryComponentRegistry::isCreatable(type))
            orvex::fatalError(QStringLiteral("A library manager cannot create services of the kind ") + name(type));
    }
    // Only custom roots come from the caller; for the other kinds the constructor uses the
    // standard locations.
    if (roots.kind() == RootsConfiguration::Kind::custom) {
        requireAbsoluteFileLocation(roots.privateRoot(), "private");
        requireAbsoluteFileLocation(roots.sharedRoot(), "shared");
        if (roots.migrationRoot())
            requireAbsoluteFileLocation(*roots.migrationRoot(), "migration");
    }
    // The constructor is private, so std::make_shared cannot reach it. The shared_ptr has to own
    // the object from the start for shared_from_this() to work.
    return std::shared_ptr<LibraryManager>(new LibraryManager(roots, componentList, serviceList, factories));
}

LibraryManager::LibraryManager(const RootsConfiguration &roots, QList<LibraryComponentType> components,
                               QList<LibraryServiceType> services, LibraryComponentRegistry factories)
    : m_componentsToSetup(std::move(components)),
      m_servicesToSetup(std::move(services)),
      m_factories(std::move(factories)),
      m_extensions(std::make_shared<LibraryExtensions>()) {
    switch (roots.kind()) {
    case RootsConfiguration::Kind::custom:
        m_privateRoot = roots.privateRoot();
        m_sharedRoot = roots.sharedRoot();
        m_migrationRoot = roots.migrationRoot();
        break;
    case RootsConfiguration::Kind::application:
        m_privateRoot = standardApplicationRoot();
        m_sharedRoot = standardApplicationRoot();
        m_migrationRoot = legacyPrivateRoot();
        break;
    // Private and shared root differ here, and m_migrationRoot stays empty.
    case RootsConfiguration::Kind::extension:
        m_privateRoot = standardExtensionRoot();
        m_sharedRoot = standardApplicationRoot();
        break;
    }

    orvex::Log().info([&] {
        QString message = QStringLiteral("\n\nLibrary manager initialised.\n\nCloud container: ")
            + ubiquityContainerIdentifier() + QStringLiteral("\nShared container: ") + cleanLocalPath(m_sharedRoot)
            + QStringLiteral("\nPrivate container: ");
        message += sameLocation(m_privateRoot, m_sharedRoot) ? QStringLiteral("(same as shared container)")
                                                             : cleanLocalPath(m_privateRoot);
        return message;
    });
}

namespace {

/// Lets go of a registry's entries one at a time, the last registered first,
/// each taken out before it goes: while one is destroyed, everything still
/// registered is alive and can be found, and it cannot be found itself.
template <typename Registry>
void releaseLastFirst(std::mutex &mutex, Registry &registry) {
    for (;;) {
        // Declared outside the locked block so that the entry outlives the lock; the moved-from
        // slot is then popped while the mutex is still held.
        typename Registry::value_type last;
        {
            std::lock_guard lock(mutex);
            if (registry.empty())
                return;
            last = std::move(registry.back());
            registry.pop_back();
        }
        // Runs with the mutex free. A destructor that looks up another component locks the same
        // non-recursive mutex and would deadlock if it were still held. This drops only the
        // registry's share: an object somebody else still holds lives on.
        last.second.reset();
    }
}

} // namespace

// Releasing by hand matters: members are destroyed in reverse order of declaration, which would
// let m_services go before m_components. The body also runs while all members still exist, so late
// work can use the mutex, the roots and the current device.
LibraryManager::~LibraryManager() {
    // A component may finish queued work as it goes (the revision manager
    // waits for its operations to end), and that work may still look up a
    // service or another component. So the components go first, while every
    // service is there, each after those registered later than it.
    releaseLastFirst(m_mutex, m_components);
    releaseLastFirst(m_mutex, m_services);
}

// MARK: Roots and registries

QUrl LibraryManager::privateRoot() const {
    std::lock_guard lock(m_mutex);
    return m_privateRoot;
}

// Changes the stored location only; no folder is moved or created here.
void LibraryManager::setPrivateRoot(const QUrl &privateRoot) {
    std::lock_guard lock(m_mutex);
    m_privateRoot = privateRoot;
}

QUrl LibraryManager::sharedRoot() const {
    std::lock_guard lock(m_mutex);
    return m_sharedRoot;
}

void LibraryManager::setSharedRoot(const QUrl &sharedRoot) {
    std::lock_guard lock(m_mutex);
    m_sharedRoot = sharedRoot;
}

// Both roots are read under one lock, so the result never mixes in a root that is being written at
// that moment.
QUrl LibraryManager::directoryURL(LibraryDirectory directory) const {
    std::lock_guard lock(m_mutex);
    return url(directory, m_privateRoot, m_sharedRoot);
}

// The copy is a snapshot that shares ownership: entries stay alive for the caller even if the
// registry changes afterwards.
LibraryManager::ComponentRegistry LibraryManager::components() const {
    std::lock_guard lock(m_mutex);
    return m_components;
}

LibraryManager::ServiceRegistry LibraryManager::services() const {
    std::lock_guard lock(m_mutex);
    return m_services;
}

// Null when the kind is not registered, which during set-up includes the kinds whose turn has not
// come. A kind appears at most once, because setupComponentsAndServices() replaces an existing
// entry.
std::shared_ptr<LibraryComponent> LibraryManager::component(LibraryComponentType type) const {
    std::lock_guard lock(m_mutex);
    for (const auto &[key, entry] : m_components) {
        if (key == type)
            return entry;
    }
    return nullptr;
}

// Asks the list given at construction and not the registry, so it needs no lock.
bool LibraryManager::setsUpComponent(LibraryComponentType type) const {
    return m_componentsToSetup.contains(type);
}

std::shared_ptr<LibraryService> LibraryManager::service(LibraryServiceType type) const {
    std::lock_guard lock(m_mutex);
    for (const auto &[key, entry] : m_services) {
        if (key == type)
            return entry;
    }
    return nullptr;
}

std::shared_ptr<CalendarManager> LibraryManager::calendarManager() const { return component<CalendarManager>(); }
std::shared_ptr<ContactsManager> LibraryManager::contactsManager() const { return component<ContactsManager>(); }
std::shared_ptr<UIDatabase> LibraryManager::uiDatabase() const { return service<UIDatabase>(); }
std::shared_ptr<MirrorService> LibraryManager::mirrorService() const { return service<MirrorService>(); }
std::shared_ptr<FullTextSearchService> LibraryManager::fullTextSearchService() const {
    return service<FullTextSearchService>();
}
std::shared_ptr<UndoService> LibraryManager::undoService() const { return service<UndoService>(); }

// MARK: Visits

std::vector<std::shared_ptr<LibraryComponent>> LibraryManager::visitList(VisitOrder order) const {
    // The pointers are copied under the lock and visited after it is released. The copies also
    // keep each object alive until the visits end.
    std::vector<std::shared_ptr<LibraryComponent>> components;
    std::vector<std::shared_ptr<LibraryComponent>> services;
    {
        std::lock_guard lock(m_mutex);
        for (const auto &entry : m_components)
            components.push_back(entry.second);
        for (const auto &entry : m_services)
            services.push_back(entry.second);
    }
    // Each list is reversed on its own before they are joined, so components stay ahead of
    // services. With components A, B and services X, Y the reversed visit is B, A, Y, X.
    if (order == VisitOrder::reversed) {
        std::reverse(components.begin(), components.end());
        std::reverse(services.begin(), services.end());
    }
    components.insert(components.end(), services.begin(), services.end());
    return components;
}

// Must be called from inside a catch block, since it picks up the exception being handled. The new
// error keeps the code of the underlying one, puts the step's text before its description and
// carries it along as the cause.
void LibraryManager::throwWrapped(const QString &description) const {
    const platform::ErrorPointer underlying = caughtError();
    const platform::ErrorPointer wrapped =
        orvex::makeError(*this, underlying->code(), description + underlying->description(), underlying);
    throw platform::Error(*wrapped);
}

// The try block encloses the whole loop, so the first exception ends the visits. If the second of
// three components throws a state error, the third and all services are skipped, yet the function
// returns normally and the caller completes its step.
void LibraryManager::visitAll(VisitOrder order, const std::function<void(LibraryComponent &)> &step,
                              const QString &failureText) {
    try {
        for (const auto &component : visitList(order))
            step(*component);
    } catch (const LibraryComponentStateError &) {
        // A component that refuses the step ends the visits; the step goes on.
    } catch (...) {
        throwWrapped(failureText);
    }
}

// Here the try block sits inside the loop, so a failing component does not keep the rest from
// being visited. State errors are passed over without a log entry, and nothing derived from the
// step's failure reaches the caller.
void LibraryManager::visitActive(VisitOrder order, const std::function<void(LibraryComponent &)> &step,
                                 const QString &failureVerb) {
    for (const auto &component : visitList(order)) {
        if (!isActive(component->state()))
            continue;
        try {
            step(*component);
        } catch (const LibraryComponentStateError &) {
        } catch (...) {
            const platform::ErrorPointer error = caughtError();
            orvex::Log().error([&] {
                return QStringLiteral("Failed to ") + failureVerb + QLatin1Char(' ') + describe(*component)
                    + QStringLiteral(" due to error: ") + error->description();
            });
        }
    }
}

// MARK: Lifecycle

void LibraryManager::setup() {
    // Stands outside the try block on purpose of the state check: a refused transition reaches the
    // caller, whereas the handler below would swallow the same error type. The argument is
    // evaluated first, so a refusal leaves m_state as it was.
    m_state.store(transition(state(), S::settingUp));
    try {
        migrateLegacyLibraryIfNeeded();
        for (const LibraryDirectory directory :
             {LibraryDirectory::privateRoot, LibraryDirectory::sharedRoot, LibraryDirectory::stores,
              LibraryDirectory::persistentInfo, LibraryDirectory::derivedInfo, LibraryDirectory::fullTextSearchService,
              LibraryDirectory::widgets, LibraryDirectory::cachedAttachments})
            createDirectory(directory);

        // An empty result marks a first run. The device has to be in place before the components
        // are made, because reading the current device earlier than that stops the process.
        const std::optional<Device> device = readDevice(infoPlistURL());
        setCurrentDevice(device);
        if (device) {
            updateCurrentDeviceInfo();
            // A copy of this library that noticed the other installation
            // writing under their shared identity takes a new one now,
            // before anything of the library is written.
            if (DeviceIdentityRenewal::renewIfTaken(*this))
                m_didUpdateCurrentDeviceInfo.store(true);
        } else {
            // No save is requested here; awake() sees this flag and writes the record.
            m_isFirstRun.store(true);
            setCurrentDevice(makeNewCurrentDevice());
        }

        setupComponentsAndServices();
        scanInstalledExtensions();
    } catch (const LibraryComponentStateError &) {
        // Dropped: the remaining steps are skipped and the manager is set up.
    } catch (...) {
        // The failure text names the private root, and m_state stays at settingUp because the last
        // store is not reached.
        throwWrapped(QStringLiteral("Could not set up the Ondrix library at path ") + privateRoot().toString()
                     + QStringLiteral(" because of error: "));
    }
    m_state.store(transition(state(), S::setUp));
}

// Every component is created and set up before the first service is made, so a service can find
// all of them from its factory onwards.
void LibraryManager::setupComponentsAndServices() {
    for (const LibraryComponentType type : m_componentsToSetup) {
        // A missing factory and a factory that returns null are treated alike. The factory runs
        // without the lock because it receives the manager and may query it.
        const auto factory = m_factories.componentFactory(type);
        std::shared_ptr<LibraryComponent> created = factory ? factory(*this) : nullptr;
        if (!created)
            throw platform::Error(*orvex::makeError(*this, componentCannotBeCreatedCode,
                                                    QStringLiteral("No component of the kind ") + name(type)
                                                        + QStringLiteral(" can be created in this program")));
        {
            std::lock_guard lock(m_mutex);
            // A kind listed twice keeps its first position but ends with the later object: the
            // list A, B, A leaves the second A, then B.
            const auto existing = std::find_if(m_components.begin(), m_components.end(),
                                               [type](const auto &entry) { return entry.first == type; });
            if (existing != m_components.end())
                existing->second = created;
            else
                m_components.emplace_back(type, created);
        }
        // Called after registration, so the component can already be found through the manager
        // during its own set-up. If it throws, it stays registered and the remaining entries are
        // not created.
        created->setup();
    }

    for (const LibraryServiceType type : m_servicesToSetup) {
        const auto factory = m_factories.serviceFactory(type);
        std::shared_ptr<LibraryService> created = factory ? factory(*this) : nullptr;
        if (!created)
            throw platform::Error(*orvex::makeError(*this, componentCannotBeCreatedCode,
                                                    QStringLiteral("No service of the kind ") + name(type)
                                                        + QStringLiteral(" can be created in this program")));
        // Handed over before registration and set-up, so the service has its container identifier
        // by the time setup() runs.
        if (const auto containerUser = std::dynamic_pointer_cast<UbiquityContainerUser>(created))
            containerUser->setUbiquityContainerIdentifier(ubiquityContainerIdentifier());
        {
            std::lock_guard lock(m_mutex);
            const auto existing = std::find_if(m_services.begin(), m_services.end(),
                                               [type](const auto &entry) { return entry.first == type; });
            if (existing != m_services.end())
                existing->second = created;
            else
                m_services.emplace_back(type, created);
        }
        created->setup();
    }
}

void LibraryManager::awake() {
    m_state.store(transition(state(), S::awaking));
    visitAll(VisitOrder::forward, [](LibraryComponent &component) { component.awake(); },
             QStringLiteral("Could not awaken up the Ondrix library: "));

    const std::optional<Device> device = currentDevice();
    // A record written by a newer program is left exactly as that program
    // wrote it: saving it here would drop what this program does not know.
    if (device && !isAttemptingDowngrade()) {
        // The name is looked up again when the record has none or when set-up changed the record.
        if (!device->name() || didUpdateCurrentDeviceInfo())
            scheduleCurrentDeviceNameRefresh();
        if (isFirstRun() || didUpdateCurrentDeviceInfo())
            saveCurrentDeviceInfo();
    }
    // Runs outside visitAll(), so an incompatibility reaches the caller unwrapped and leaves the
    // manager at awaking. A first run is exempt, as it had no stored record.
    if (!isFirstRun())
        verifyDeviceCompatibility();
    m_state.store(transition(state(), S::awake));
}

void LibraryManager::verifyDeviceCompatibility() const {
    if (isAttemptingDowngrade())
        throw LibraryManagerError::incompatibleDevice(requireCurrentDevice());
    if (const auto database = uiDatabase()) {
        for (const Device &device : database->devices()) {
            // Only a strictly newer version is refused. With a current version of 5, a device at 5
            // or 4 passes and one at 6 throws; the first such device is the one reported.
            if (device.modelVersion() > Device::currentModelVersion)
                throw LibraryManagerError::incompatibleDevice(device);
        }
    }
}

void LibraryManager::start(bool inSuspendedState) {
    m_state.store(transition(state(), S::starting));
    visitAll(VisitOrder::forward, [inSuspendedState](LibraryComponent &component) { component.start(inSuspendedState); },
             QStringLiteral("Could not start up the Ondrix library: "));
    // Starting in suspended state ends at suspended, so a later unsuspend() finds the state it
    // requires.
    m_state.store(transition(state(), inSuspendedState ? S::suspended : S::started));
}

// There is no working state here: m_state reads started until the visits are over. Component
// failures are only logged by visitActive(), so the manager becomes suspended even if one of them
// could not follow.
void LibraryManager::suspend() {
    if (state() != S::started)
        throw LibraryComponentStateError(LibraryComponentStateError::Case::invalidStateTransition);
    visitActive(VisitOrder::reversed, [](LibraryComponent &component) { component.suspend(); },
                QStringLiteral("suspend"));
    m_state.store(S::suspended);
}

void LibraryManager::unsuspend() {
    // Unlike suspend(), a call in another state returns quietly and changes nothing.
    if (state() != S::suspended)
        return;
    visitActive(VisitOrder::forward, [](LibraryComponent &component) { component.unsuspend(); },
                QStringLiteral("unsuspend"));
    m_state.store(S::started);
}

void LibraryManager::waitUntilFinished() {
    if (!isActive(state()))
        return;
    // Changes no state and catches nothing: an error thrown by a component ends the wait and goes
    // to the caller. Each component's state is read just before its turn, as it may have changed
    // during the waits before.
    for (const auto &component : visitList(VisitOrder::reversed)) {
        if (isActive(component->state()))
            component->waitUntilFinished();
    }
}

// Visits every registered object, active or not, in contrast to suspend().
void LibraryManager::tearDown() {
    m_state.store(transition(state(), S::tearingDown));
    visitAll(VisitOrder::reversed, [](LibraryComponent &component) { component.tearDown(); },
             QStringLiteral("Could not tear down the Ondrix library: "));
    m_state.store(transition(state(), S::tornDown));
}

void LibraryManager::snapshotViewStateBeforeSaving(const std::shared_ptr<const void> &source) {
    const std::shared_ptr<UndoService> undo = undoService();
    if (!undo)
        return;
    // Compares plain addresses, so `source` must have been made from a pointer to the UndoService
    // object itself. A null source counts as foreign and lets the snapshot go ahead.
    const bool fromUndoService = source && source.get() == static_cast<const void *>(undo.get());
    if (!fromUndoService && undo->undoManager() && undo->isUndoRegistrationEnabled())
        undo->snapshotViewState();
}

void LibraryManager::performSuppressingUndoRegistration(const std::function<void()> &duringExecutionOf) {
    const auto undo = undoService();
    // The comparison relies on the declared order of the LibraryComponentState values. Before
    // starting, or without an undo manager, the work runs with no change to the count.
    if (state() < S::starting || !undo || !undo->undoManager()) {
        duringExecutionOf();
        return;
    }
    // Lowered again however the work ends, a thrown error included.
    class Suppression {
    public:
        // A count, not a switch, makes nesting work: two nested calls take it from 0 to 1 to 2 and
        // back, and the inner end leaves it at 1.
        explicit Suppression(UndoService &undo) : m_undo(undo) { m_undo.changeActiveUndoDisableCount(1); }
        Suppression(const Suppression &) = delete;
        Suppression &operator=(const Suppression &) = delete;
        ~Suppression() { m_undo.changeActiveUndoDisableCount(-1); }

    private:
        UndoService &m_undo;
    };
    // Holds only a reference; the local `undo` pointer is declared earlier, is therefore destroyed
    // later, and keeps the service alive until the count is lowered.
    const Suppression suppression(*undo);
    duringExecutionOf();
}

} // namespace ondrix
