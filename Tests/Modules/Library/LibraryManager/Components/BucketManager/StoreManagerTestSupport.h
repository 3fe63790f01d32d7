/*
 * Lets tests run the store manager inside a working library and look at both ends of it. Changes
 * enter through stores opened by the library, or through store folders written behind its back as
 * if by another device. They can then be read from the manifest, from the list of pending stores
 * in the user defaults, and from the hand-overs the recording component has kept. A library is
 * created closed, so a test can prepare its folder before opening it. Manifest updates and
 * hand-overs run on queues, so tests must settle or wait before they look.
 */
#pragma once
// A library for the store manager's tests: a real library manager over a
// scratch folder with the store manager as its component and, when asked,
// a stand-in revision manager that records what it is handed.
#include <QDir>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include "LibraryManager/Components/BucketManager/Store.h"
#include "LibraryManager/Components/BucketManager/StoreChangeReceiver.h"
#include "LibraryManager/Components/BucketManager/StoreManager.h"
#include "LibraryManager/LibraryComponentRegistry.h"
#include "LibraryManager/LibraryComponentState.h"
#include "LibraryManager/LibraryManager.h"
#include "LibraryManager/Manifest/Manifest.h"
#include "LibraryManager/Models/SettingsParts/Device.h"
#include "Modules/Library/LibraryManager/LibraryTestSupport.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Support/TestSupport.h"

namespace storemanagertests {

/// One change or deletion the store manager handed over.
struct Handed {
    QString kind;   // "schedule", "distribute", "delete"
    QString storeIdentifier;
    QString deviceIdentifier;
    // Stays 0 for a deletion, which is handed over without a device or a time.
    qint64 timestamp = 0;
    friend bool operator==(const Handed &, const Handed &) = default;
};

// Stands in the library as its revision manager and keeps every hand-over in order of arrival. It
// follows the lifecycle like a real component but acts on nothing it receives. Calls can come from
// other threads than the test's, so the list is guarded by a mutex and the state is atomic.
class RecordingRevisionManager : public ondrix::LibraryComponent, public ondrix::StoreChangeReceiver {
public:
    explicit RecordingRevisionManager(ondrix::LibraryManager &manager) : m_manager(manager) {}

    [[nodiscard]] ondrix::LibraryComponentType libraryComponentType() const override {
        return ondrix::LibraryComponentType::revisionManager;
    }
    [[nodiscard]] ondrix::LibraryManager &libraryManager() const override { return m_manager; }
    [[nodiscard]] ondrix::LibraryComponentState state() const override { return m_state.load(); }
    void setup() override { move(ondrix::LibraryComponentState::setUp); }
    void awake() override { move(ondrix::LibraryComponentState::awake); }
    void start(bool suspended) override {
        move(suspended ? ondrix::LibraryComponentState::suspended : ondrix::LibraryComponentState::started);
    }
    void suspend() override { move(ondrix::LibraryComponentState::suspended); }
    void unsuspend() override { move(ondrix::LibraryComponentState::started); }
    // Running an empty block synchronously serves as the wait for the queue.
    void waitUntilFinished() override { m_queue->sync([] {}); }
    void tearDown() override { move(ondrix::LibraryComponentState::tornDown); }

    [[nodiscard]] platform::DispatchQueuePtr processingQueue() const override { return m_queue; }
    void scheduleUpdate(const QString &store, std::optional<ondrix::StoreType>, const ondrix::Device &madeBy,
                        orvex::Timestamp timestamp, ondrix::RevisionManagerUpdateContext) override {
        record({QStringLiteral("schedule"), store, madeBy.identifier(), timestamp.numberValue()});
    }
    void distributeUpdate(const QString &store, std::optional<ondrix::StoreType>, const ondrix::Device &madeBy,
                          orvex::Timestamp timestamp, ondrix::RevisionManagerUpdateContext) override {
        record({QStringLiteral("distribute"), store, madeBy.identifier(), timestamp.numberValue()});
    }
    void scheduleDeletion(const QString &store) override { record({QStringLiteral("delete"), store, {}, 0}); }

    // Returns a copy taken under the lock, so a test can go through it while more hand-overs
    // arrive.
    [[nodiscard]] QList<Handed> handed() {
        std::lock_guard lock(m_mutex);
        return m_handed;
    }
    [[nodiscard]] QList<Handed> handed(const QString &kind, const QString &store) {
        QList<Handed> matching;
        // Works on the copy from the other overload and takes no lock itself; locking here too
        // would block forever, as the mutex is not recursive.
        for (const Handed &entry : handed())
            if (entry.kind == kind && entry.storeIdentifier == store)
                matching.append(entry);
        return matching;
    }

private:
    // Every state change passes through the library's own transition rule. Reading and storing the
    // state are two steps, so lifecycle calls must come one at a time.
    void move(ondrix::LibraryComponentState to) { m_state.store(ondrix::transition(m_state.load(), to)); }
    void record(const Handed &entry) {
        std::lock_guard lock(m_mutex);
        m_handed.append(entry);
    }

    ondrix::LibraryManager &m_manager;
    std::atomic<ondrix::LibraryComponentState> m_state{ondrix::LibraryComponentState::uninitialized};
    platform::DispatchQueuePtr m_queue = platform::DispatchQueue::create(QStringLiteral("tests.revisions"));
    std::mutex m_mutex;
    QList<Handed> m_handed;
};

/// A library folder in scratch space (both roots one folder) with a store
/// manager, optionally a recording revision manager.
class TestLibrary {
public:
    explicit TestLibrary(const QString &rootPath, bool withRevisionManager = true) : m_rootPath(rootPath) {
        // Made before the library exists, so tests can place store folders there and have setup
        // find them.
        QDir().mkpath(rootPath + QStringLiteral("/Stores"));
        ondrix::LibraryComponentRegistry registry;
        registry.setComponentFactory(ondrix::LibraryComponentType::storeManager,
                                     [](ondrix::LibraryManager &manager) { return std::make_shared<ondrix::StoreManager>(manager); });
        registry.setComponentFactory(ondrix::LibraryComponentType::revisionManager, [](ondrix::LibraryManager &manager) {
            return std::make_shared<RecordingRevisionManager>(manager);
        });
        // The factory for the recording component is registered in either case, but the component
        // is part of the library only when its type is in this list.
        QList<ondrix::LibraryComponentType> components{ondrix::LibraryComponentType::storeManager};
        if (withRevisionManager)
            components.append(ondrix::LibraryComponentType::revisionManager);
        // Creates the library without starting it; tests call open() or take the lifecycle steps
        // one by one through the public manager.
        manager = ondrix::LibraryManager::create(
            ondrix::RootsConfiguration::custom(QUrl::fromLocalFile(rootPath), QUrl::fromLocalFile(rootPath)), components,
            QList<ondrix::LibraryServiceType>{}, registry);
    }
    ~TestLibrary() {
        // A test may have torn the library down already. The order of the states is used to skip a
        // second teardown here.
        if (manager && manager->state() < ondrix::LibraryComponentState::tearingDown)
            manager->tearDown();
    }

    // Takes the lifecycle steps in the order the library needs. With suspended set, it ends up
    // suspended rather than started.
    void open(bool suspended = false) {
        manager->setup();
        manager->awake();
        manager->start(suspended);
    }

    [[nodiscard]] std::shared_ptr<ondrix::StoreManager> stores() const { return manager->component<ondrix::StoreManager>(); }
    // Null when the library was built without a revision manager, which settle() allows for.
    [[nodiscard]] std::shared_ptr<RecordingRevisionManager> revisions() const {
        return std::dynamic_pointer_cast<RecordingRevisionManager>(
            manager->component(ondrix::LibraryComponentType::revisionManager));
    }
    [[nodiscard]] QString storesPath() const { return m_rootPath + QStringLiteral("/Stores"); }
    [[nodiscard]] QString deviceIdentifier() const { return manager->currentDeviceIdentifier(); }

    /// The manifest's entries of one store, by device identifier.
    [[nodiscard]] QList<ondrix::StoreManagerManifestEntry> entries(const QString &storeIdentifier) const {
        return stores()->manifest()->entries(ondrix::ManifestQuery().require(storeIdentifier, QStringLiteral("storeIdentifier")));
    }
    [[nodiscard]] QList<ondrix::StoreManagerManifestEntry> allEntries() const {
        return stores()->manifest()->entries(ondrix::ManifestQuery());
    }
    /// Lets every queued manifest update run (hand-overs to the revision
    /// manager travel through a concurrent queue: wait for them with
    /// testsupport::waitUntil).
    void settle() const {
        // The store manager goes first, because its work is what hands changes to the receiver.
        stores()->waitUntilFinished();
        if (const auto receiver = revisions())
            receiver->processingQueue()->sync([] {});
    }

    std::shared_ptr<ondrix::LibraryManager> manager;

private:
    QString m_rootPath;
};

/// A store folder written as another device (another installation, or an
/// app extension) would write it, without the store manager.
inline void writeAsDevice(const QString &storesPath, const QString &entryName, const QString &deviceIdentifier,
                          const QVariantMap &entries) {
    ondrix::Device device;
    device.setIdentifier(deviceIdentifier);
    // Changes written through this object belong to the given device, which is how tests get
    // entries of foreign devices. A running library learns of them when it checks the store or
    // opens it.
    ondrix::Store store(QUrl::fromLocalFile(storesPath + QLatin1Char('/') + entryName), device);
    store.loadNow();
    store.setEntriesFromDictionary(entries);
    // Closes the store at once, so its files are free when the library opens the same folder.
    store.tearDownNow();
}

// A list that was never set and an empty one both read as empty.
[[nodiscard]] inline QStringList pendingStores() {
    return platform::UserDefaults::standard()
        .stringArray(ondrix::StoreManager::storesNeedingManifestUpdateKey())
        .value_or(QStringList());
}

} // namespace storemanagertests
