#pragma once
// A library for the revision manager's scheduling tests: a real library
// manager and store manager over a scratch folder, services that record what
// they are handed, and a revision manager of its own driven on a manual clock.
#include <QDir>
#include <QFile>
#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <algorithm>
#include <thread>
#include "Modules/Library/LibraryManager/Components/RevisionManager/PassiveService.h"
#include "LibraryManager/Components/BucketManager/Store.h"
#include "LibraryManager/Components/BucketManager/StoreManager.h"
#include "LibraryManager/Components/BucketManager/StoreUpdateInfo.h"
#include "LibraryManager/Components/RevisionManager/RevisionManager.h"
#include "LibraryManager/LibraryComponentRegistry.h"
#include "LibraryManager/LibraryComponentState.h"
#include "LibraryManager/LibraryManager.h"
#include "LibraryManager/LibraryService.h"
#include "LibraryManager/Manifest/ManifestError.h"
#include "LibraryManager/Models/SettingsParts/Device.h"
#include "LibraryManager/RootsConfiguration.h"
#include "LibraryManager/UIService.h"
#include "Modules/Library/LibraryManager/LibraryTestSupport.h"
#include "Platform/Dispatch/DispatchTestSupport.h"
#include "Platform/Operations/OperationQueue.h"
#include "Support/TestSupport.h"

namespace schedulingtests {

using ondrix::LibraryServiceType;

/// What a service was handed, in the order the services began and ended
/// their work, over all services of one library.
struct Journal {
    std::mutex mutex;
    QStringList lines;

    void add(const QString &line) {
        const std::lock_guard lock(mutex);
        lines.append(line);
    }
    [[nodiscard]] QStringList snapshot() {
        const std::lock_guard lock(mutex);
        return lines;
    }
};

/// One update a service processed.
struct Received {
    QString storeIdentifier;
    ondrix::SourceTypes sources;
    std::optional<ondrix::RevisionManagerUpdateContext> context;
    orvex::Timestamp startTimestamp;
    int changeCount = 0;
};

/// How a recording service behaves; set before the library starts or
/// between updates.
struct ServiceBehaviour {
    std::optional<platform::TimeInterval> minimumUpdateInterval;
    ondrix::SourceTypes sourcesToProcess = ondrix::SourceTypes::all;
    QSet<ondrix::StoreType> storeTypesToProcess = ondrix::allStoreTypes();
    std::atomic<bool> enabled = true;
    std::atomic<bool> fails = false;
    /// How long the service works on an update before it answers, on a
    /// thread of its own; zero answers at once on the operation's thread.
    std::chrono::milliseconds workTime{0};
    /// How many stores the service takes at once.
    int concurrentStoreUpdates = 1;
};

template <class Base>
class RecordingService : public revisiontests::PassiveService<Base> {
public:
    RecordingService(ondrix::LibraryManager &manager, LibraryServiceType type, std::shared_ptr<Journal> journal)
        : revisiontests::PassiveService<Base>(type, &manager), m_type(type), m_journal(std::move(journal)) {}
    ~RecordingService() override {
        for (std::thread &thread : m_threads)
            if (thread.joinable())
                thread.join();
    }

    [[nodiscard]] bool isEnabled() const override { return behaviour.enabled; }
    [[nodiscard]] ondrix::SourceTypes sourcesToProcess() const override { return behaviour.sourcesToProcess; }
    [[nodiscard]] QSet<ondrix::StoreType> storeTypesToProcess() const override { return behaviour.storeTypesToProcess; }
    [[nodiscard]] std::optional<platform::TimeInterval> minimumUpdateInterval() const override {
        return behaviour.minimumUpdateInterval;
    }
    [[nodiscard]] int maximumConcurrentStoreUpdates() const override { return behaviour.concurrentStoreUpdates; }

    void processUpdate(const std::shared_ptr<ondrix::Store> &, const ondrix::StoreUpdateInfo &info,
                       typename Base::CompletionHandler completionHandler) override {
        {
            const std::lock_guard lock(m_mutex);
            m_received.append({info.storeIdentifier(), info.sourceTypes(), info.context(), info.startTimestamp(),
                               int(info.propertyChanges().size())});
        }
        work(QStringLiteral("update ") + info.storeIdentifier(), std::move(completionHandler));
    }
    void processDeletion(const QString &ofStoreWithIdentifier,
                         typename Base::CompletionHandler completionHandler) override {
        {
            const std::lock_guard lock(m_mutex);
            m_deletions.append(ofStoreWithIdentifier);
        }
        work(QStringLiteral("delete ") + ofStoreWithIdentifier, std::move(completionHandler));
    }

    [[nodiscard]] QList<Received> received() {
        const std::lock_guard lock(m_mutex);
        return m_received;
    }
    [[nodiscard]] QStringList deletions() {
        const std::lock_guard lock(m_mutex);
        return m_deletions;
    }
    /// The most updates and deletions this service worked on at once.
    [[nodiscard]] int mostAtOnce() const { return m_mostAtOnce; }

    ServiceBehaviour behaviour;

private:
    void work(const QString &what, typename Base::CompletionHandler completionHandler) {
        const QString name = ondrix::name(m_type);
        m_journal->add(name + QStringLiteral(" begins ") + what);
        const int atOnce = ++m_atOnce;
        for (int most = m_mostAtOnce; atOnce > most && !m_mostAtOnce.compare_exchange_weak(most, atOnce);) {
        }
        platform::ErrorPointer error;
        if (behaviour.fails)
            error = std::make_shared<ondrix::ManifestError>(
                ondrix::ManifestError::noManifestAvailable(QStringLiteral("refused for the test")));
        auto answer = [this, name, what, error, handler = std::move(completionHandler)] {
            m_journal->add(name + QStringLiteral(" ends ") + what);
            --m_atOnce;
            handler(error);
        };
        if (behaviour.workTime.count() == 0) {
            answer();
            return;
        }
        const std::lock_guard lock(m_mutex);
        m_threads.emplace_back([answer = std::move(answer), time = behaviour.workTime] {
            std::this_thread::sleep_for(time);
            answer();
        });
    }

    LibraryServiceType m_type;
    std::shared_ptr<Journal> m_journal;
    std::mutex m_mutex;
    QList<Received> m_received;
    QStringList m_deletions;
    std::atomic<int> m_atOnce{0};
    std::atomic<int> m_mostAtOnce{0};
    std::vector<std::thread> m_threads;
};

using PlainService = RecordingService<ondrix::LibraryService>;
using ShowingService = RecordingService<ondrix::UIService>;

/// The device identifier of the library's one app extension.
inline const QString extensionDevice = QStringLiteral("EXTENSION-DEVICE");
inline const QString remoteDevice = QStringLiteral("REMOTE-DEVICE");
inline const QString otherRemoteDevice = QStringLiteral("OTHER-REMOTE-DEVICE");

/// A library with the UI database and full-text search (immediate), the
/// cloud service (every 10 s) and the mirror (every 5 s), an app extension,
/// and its revision manager started with its operation queue released.
/// Everything timed runs on the manual clock.
class SchedulingLibrary {
public:
    explicit SchedulingLibrary(const std::function<void(SchedulingLibrary &)> &configure = {}) {
        const QString applicationPath = folder.path() + QStringLiteral("/Application");
        const QString extensionInfo = folder.path() + QStringLiteral("/Extensions/Sharing/PersistentInfo");
        QDir().mkpath(applicationPath + QStringLiteral("/Stores"));
        QDir().mkpath(extensionInfo);
        QFile info(extensionInfo + QStringLiteral("/Info.plist"));
        if (info.open(QIODevice::WriteOnly))
            info.write(ondrix::Device(extensionDevice).propertyList().value_or(QByteArray()));
        info.close();

        ondrix::LibraryComponentRegistry registry;
        registry.setComponentFactory(ondrix::LibraryComponentType::storeManager, [](ondrix::LibraryManager &manager) {
            return std::make_shared<ondrix::StoreManager>(manager);
        });
        const auto make = [&](LibraryServiceType type, bool showing, std::optional<double> interval) {
            registry.setServiceFactory(type, [this, type, showing, interval](ondrix::LibraryManager &manager)
                                                 -> std::shared_ptr<ondrix::LibraryService> {
                std::shared_ptr<ondrix::LibraryService> made;
                ServiceBehaviour *behaviour = nullptr;
                if (showing) {
                    auto service = std::make_shared<ShowingService>(manager, type, journal);
                    behaviour = &service->behaviour;
                    showingServices[type] = service;
                    made = service;
                } else {
                    auto service = std::make_shared<PlainService>(manager, type, journal);
                    behaviour = &service->behaviour;
                    plainServices[type] = service;
                    made = service;
                }
                behaviour->minimumUpdateInterval = interval;
                return made;
            });
        };
        make(LibraryServiceType::uiDatabase, false, std::nullopt);
        make(LibraryServiceType::fullTextSearchService, true, std::nullopt);
        make(LibraryServiceType::cloudKitService, false, 10.0);
        make(LibraryServiceType::mirrorService, true, 5.0);

        manager = ondrix::LibraryManager::create(
            ondrix::RootsConfiguration::custom(QUrl::fromLocalFile(applicationPath), QUrl::fromLocalFile(applicationPath)),
            QList<ondrix::LibraryComponentType>{ondrix::LibraryComponentType::storeManager},
            QList<LibraryServiceType>{LibraryServiceType::uiDatabase, LibraryServiceType::fullTextSearchService,
                                      LibraryServiceType::cloudKitService, LibraryServiceType::mirrorService},
            registry);
        manager->setup();
        manager->awake();
        manager->start(false);
        if (configure)
            configure(*this);
        open();
    }
    ~SchedulingLibrary() {
        close();
        manager->tearDown();
    }

    /// Starts a revision manager (as a restart would) and lets its
    /// operation queue go.
    void open(bool inSuspendedState = false) {
        revisions = std::make_unique<ondrix::RevisionManager>(*manager);
        revisions->setup();
        revisions->awake();
        revisions->start(inSuspendedState);
        advance(ondrix::RevisionManager::releaseDelay);
    }
    void close() {
        if (!revisions)
            return;
        revisions->waitUntilFinished();
        revisions->tearDown();
        revisions.reset();
    }

    /// Moves the clock on in small steps, as time passes, letting what
    /// becomes due run at each step (so a timer that a handler schedules
    /// fires within the same call), then lets the operations end.
    void advance(platform::Clock::Duration by) {
        constexpr platform::Clock::Duration step = std::chrono::milliseconds(50);
        while (by > platform::Clock::Duration::zero()) {
            const auto next = std::min(by, step);
            clock.clock()->advance(next);
            platform::DispatchQueue::main()->runUntilIdle();
            drainProcessingQueue();
            by -= next;
        }
        settle();
    }
    /// Runs what waits on the processing queue, including what that work
    /// puts there itself (a throttle's first run is handed straight on).
    void drainProcessingQueue() const {
        for (int round = 0; round < 3; ++round)
            revisions->processingQueue()->sync([] {});
    }
    /// Lets reported changes reach the waiting updates and scheduled
    /// operations end.
    void settle() const {
        drainProcessingQueue();
        revisions->waitUntilFinished();
    }

    [[nodiscard]] PlainService &uiDatabase() { return *plainServices.at(LibraryServiceType::uiDatabase); }
    [[nodiscard]] PlainService &cloud() { return *plainServices.at(LibraryServiceType::cloudKitService); }
    [[nodiscard]] ShowingService &fullTextSearch() {
        return *showingServices.at(LibraryServiceType::fullTextSearchService);
    }
    [[nodiscard]] ShowingService &mirror() { return *showingServices.at(LibraryServiceType::mirrorService); }
    [[nodiscard]] ServiceBehaviour &behaviour(LibraryServiceType type) {
        if (plainServices.contains(type))
            return plainServices.at(type)->behaviour;
        return showingServices.at(type)->behaviour;
    }
    /// How many updates each service received, keyed by the service's name.
    [[nodiscard]] std::map<QString, int> updateCounts() {
        std::map<QString, int> counts;
        for (const auto &[type, service] : plainServices)
            counts[ondrix::name(type)] = int(service->received().size());
        for (const auto &[type, service] : showingServices)
            counts[ondrix::name(type)] = int(service->received().size());
        return counts;
    }

    [[nodiscard]] QString currentDevice() const { return manager->currentDeviceIdentifier(); }
    /// Makes a store and writes one entry into it as `device`; returns the
    /// timestamp of that write.
    orvex::Timestamp write(const QString &storeIdentifier, const QString &device, const QString &title) {
        const auto stores = manager->component<ondrix::StoreManager>();
        if (!stores->storeExists(storeIdentifier))
            stores->make(storeIdentifier);
        const auto store = stores->store(storeIdentifier, true);
        if (device == currentDevice()) {
            store->setEntriesFromDictionary({{QStringLiteral("Document:") + storeIdentifier + QStringLiteral(":title"), title}});
        } else {
            ondrix::Store writer(stores->storeURL(storeIdentifier), ondrix::Device(device));
            writer.loadNow();
            writer.setEntriesFromDictionary({{QStringLiteral("Document:") + storeIdentifier + QStringLiteral(":title"), title}});
            writer.tearDownNow();
        }
        return orvex::Timestamp(store->latestTimestampsByDevice().value(device));
    }
    /// Reports a change as the store manager does.
    void report(const QString &storeIdentifier, const QString &device, orvex::Timestamp timestamp,
                ondrix::RevisionManagerUpdateContext context = {},
                std::optional<ondrix::StoreType> storeType = ondrix::StoreType::document) {
        revisions->scheduleUpdate(storeIdentifier, storeType, ondrix::Device(device), timestamp, context);
        drainProcessingQueue();
    }
    /// Writes and reports in one.
    orvex::Timestamp change(const QString &storeIdentifier, const QString &device = {},
                            ondrix::RevisionManagerUpdateContext context = {}) {
        const QString writer = device.isEmpty() ? currentDevice() : device;
        const orvex::Timestamp timestamp = write(storeIdentifier, writer, QStringLiteral("change %1").arg(++m_changes));
        report(storeIdentifier, writer, timestamp, context);
        return timestamp;
    }

    testsupport::ScopedManualClock clock;
    librarytests::ScratchDefaults defaults;
    testsupport::ScratchFolder folder;
    std::shared_ptr<Journal> journal = std::make_shared<Journal>();
    std::map<LibraryServiceType, std::shared_ptr<PlainService>> plainServices;
    std::map<LibraryServiceType, std::shared_ptr<ShowingService>> showingServices;
    std::shared_ptr<ondrix::LibraryManager> manager;
    std::unique_ptr<ondrix::RevisionManager> revisions;

private:
    int m_changes = 0;
};

} // namespace schedulingtests
