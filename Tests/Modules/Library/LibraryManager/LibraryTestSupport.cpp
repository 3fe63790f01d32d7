#include "LibraryTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <optional>
#include "LibraryManager/LibraryComponentStateError.h"
#include "LibraryManager/LibraryManager.h"
#include "LibraryManager/Models/SettingsParts/CurrentMachine.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "Platform/Core/Error.h"
#include "Platform/Dispatch/DispatchQueue.h"

namespace librarytests {

using ondrix::LibraryComponentState;

namespace {

// On Linux, Qt looks up the documents folder in user-dirs.dirs below the configuration folder. The
// entry names documentsPath() whichever configPath is passed.
void writeUserDirectories(const QString &configPath) {
    QDir().mkpath(configPath);
    QFile file(configPath + QStringLiteral("/user-dirs.dirs"));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write("XDG_DOCUMENTS_DIR=\"" + QFile::encodeName(documentsPath()) + "\"\n");
}

/// Made before any test runs: every location this executable could reach in
/// the user's home points into one scratch folder instead. Processes this one
/// starts (death tests re-run the executable, two-process tests start it
/// again) inherit the folder and leave it to the process that made it: they
/// may end without running static destructors, and a folder of their own
/// would then be left behind.
struct ProcessScratch {
    // Holds a value only in the process that made the folder. Its destructor deletes the folder,
    // so a process that inherited the path has nothing to delete.
    std::optional<QTemporaryDir> owned;
    QString root;

    ProcessScratch() : root(qEnvironmentVariable(inheritedVariable)) {
        // Also covers an inherited path whose folder no longer exists: a new one is then made and
        // exported in its place for processes started later.
        if (root.isEmpty() || !QFileInfo(root).isDir()) {
            owned.emplace();
            root = owned->path();
            qputenv(inheritedVariable, QFile::encodeName(root));
        }
        QDir().mkpath(root + QStringLiteral("/Documents"));
        // These variables have to be in place before the library first asks for a standard
        // location, because the roots do not change after that.
        qputenv("ONDRIX_GROUP_CONTAINERS_ROOT", QFile::encodeName(root + QStringLiteral("/groups")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(root + QStringLiteral("/data")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + QStringLiteral("/config")));
    }

    static constexpr const char *inheritedVariable = "ONDRIX_TEST_PROCESS_SCRATCH";
};

ProcessScratch &processScratch() {
    // Built on the first call, so static initialisers in other source files can ask for the
    // scratch path whatever order they run in.
    static ProcessScratch scratch;
    return scratch;
}

// The standard roots are fixed at their first use: fix them now, inside the
// scratch folder.
[[maybe_unused]] const bool processScratchInstalled = [] {
    // The order matters: this call sets the environment, the next line supplies the documents
    // entry, and only then are the roots resolved. The legacy root lies in Documents and would
    // otherwise be fixed from the wrong configuration.
    processScratch();
    writeUserDirectories(processScratchPath() + QStringLiteral("/config"));
    (void)ondrix::LibraryManager::standardApplicationRoot();
    (void)ondrix::LibraryManager::standardExtensionRoot();
    (void)ondrix::LibraryManager::legacyPrivateRoot();
    return true;
}();

} // namespace

QString processScratchPath() {
    return processScratch().root;
}

QString documentsPath() {
    return processScratchPath() + QStringLiteral("/Documents");
}

// Both variables are given paths inside m_folder, so m_folder must be declared before them in the
// class: members are initialised in order of declaration. Documents still lead to the folder of
// the process, not to m_folder.
ScratchDefaults::ScratchDefaults()
    : m_containers("ONDRIX_GROUP_CONTAINERS_ROOT", m_folder.filePath(QStringLiteral("groups"))),
      m_config("XDG_CONFIG_HOME", m_folder.filePath(QStringLiteral("config"))) {
    writeUserDirectories(m_folder.filePath(QStringLiteral("config")));
}

// Remembers the current log path before switching, so that the destructor can put it back. Nested
// captures therefore unwind correctly when they are destroyed in reverse order.
LogCapture::LogCapture() : m_previous(orvex::Log().logFilePath()) {
    orvex::Log().setLogFilePath(m_folder.filePath(QStringLiteral("log.txt")));
}

LogCapture::~LogCapture() {
    orvex::Log().setLogFilePath(m_previous);
}

// Opens the file anew on each call and so returns what has reached it by then. If nothing has
// created the file yet, the text is empty.
QString LogCapture::text() const {
    QFile file(m_folder.filePath(QStringLiteral("log.txt")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// MARK: Stand-ins

void Journal::record(const QString &entry) {
    std::lock_guard lock(mutex);
    entries.append(entry);
}

QStringList Journal::snapshot() {
    // Returns a copy made under the lock, so the caller can go through it while other threads go
    // on recording.
    std::lock_guard lock(mutex);
    return entries;
}

// Lists who ran a step, in the order recorded. For the step "wait" the suffix is ".wait", so
// "A.wait" gives "A"; the dot in the suffix keeps "A.await" from matching. The lock is taken
// inside snapshot(), not here.
QStringList Journal::names(const QString &step) {
    QStringList result;
    const QString suffix = QLatin1Char('.') + step;
    for (const QString &entry : snapshot()) {
        if (entry.endsWith(suffix))
            result.append(entry.chopped(suffix.size()));
    }
    return result;
}

// A second call for the same step replaces the first. The failure stays armed and hits each later
// run of the step; the description is used only for StepFailure::error.
void StubBehaviour::failStep(const QString &step, StepFailure failure, QString description) {
    m_failures[step] = {failure, std::move(description)};
}

void StubBehaviour::run(const QString &step, LibraryComponentState working, LibraryComponentState end) {
    // Recorded before anything can throw, so the journal also lists steps that were tried and
    // failed.
    m_journal->record(m_name + QLatin1Char('.') + step);
    (void)ondrix::transition(m_state.load(), working);
    const auto failure = m_failures.find(step);
    if (failure != m_failures.end()) {
        if (failure->second.first == StepFailure::stateError)
            throw ondrix::LibraryComponentStateError(ondrix::LibraryComponentStateError::Case::invalidStateTransition);
        if (failure->second.first == StepFailure::error)
            throw platform::Error(QStringLiteral("StubError"), 7, failure->second.second);
    }
    // Reached only when nothing was thrown. A failed step leaves the state it started from, as the
    // working state is passed to the transition check but not stored.
    m_state.store(end);
}

void StubBehaviour::wait() {
    m_journal->record(m_name + QStringLiteral(".wait"));
}

// Returns saved devices only; an upserted one appears here after performSave() has succeeded.
QList<ondrix::Device> StubUIDatabase::devices() const {
    std::lock_guard lock(mutex);
    return storedDevices;
}

void StubUIDatabase::upsertOrDelete(const ondrix::Device &device) {
    const auto undo = behaviour.m_manager.undoService();
    std::lock_guard lock(mutex);
    // Notes the undo disable count in force at this moment, which lets a test check that the write
    // happened with undo switched off. -1 means the manager had no undo service.
    undoDisableCountsAtUpsert.append(undo ? undo->activeUndoDisableCount() : -1);
    // Keeps one pending entry per identifier, so of several upserts before a save the last one
    // counts.
    pendingDevices.removeIf([&](const ondrix::Device &pending) { return pending.identifier() == device.identifier(); });
    pendingDevices.append(device);
}

// Runs the body directly on the calling thread, so whatever it throws reaches the caller.
void StubUIDatabase::performAndWaitThrowingError(const std::function<void()> &body) {
    body();
}

void StubUIDatabase::performSave(const std::weak_ptr<const void> &source) {
    std::lock_guard lock(mutex);
    // Refuses before touching anything: the pending devices stay queued, saveCount does not rise,
    // and a later save can still store them.
    if (failSaves)
        throw platform::Error(QStringLiteral("StubUIDatabase"), 3, QStringLiteral("The stand-in refuses to save."));
    for (const ondrix::Device &device : std::as_const(pendingDevices)) {
        // A pending device replaces the stored one with the same identifier and goes to the end:
        // stored A, B with a pending A becomes B, A.
        storedDevices.removeIf([&](const ondrix::Device &stored) { return stored.identifier() == device.identifier(); });
        storedDevices.append(device);
    }
    pendingDevices.clear();
    ++saveCount;
    lastSaveSource = source;
}

ondrix::UndoManager *StubUndoService::undoManager() const {
    // Only ever compared with null.
    static char stand_in;
    return m_hasUndoManager ? reinterpret_cast<ondrix::UndoManager *>(&stand_in) : nullptr;
}

// Counts only the changes between zero and a positive count. Going 0, 1, 2, 1, 0 switches
// registration off once and on once, so switchCount rises by 2.
void StubUndoService::setActiveUndoDisableCount(int count) {
    if (m_count == 0 && count > 0) {
        registrationEnabled = false;
        ++switchCount;
    } else if (m_count > 0 && count == 0) {
        registrationEnabled = true;
        ++switchCount;
    }
    m_count = count;
}

QString stubName(ondrix::LibraryComponentType type) {
    return ondrix::name(type);
}

QString stubName(ondrix::LibraryServiceType type) {
    return ondrix::name(type);
}

// The callbacks capture this, so the StubFactories object must outlive the registry and whatever
// still creates components through it. Each callback also keeps the stub it made for the test to
// inspect; creating the same type again replaces that entry.
ondrix::LibraryComponentRegistry StubFactories::registry() {
    using ondrix::LibraryComponentType;
    using ondrix::LibraryServiceType;
    ondrix::LibraryComponentRegistry table;
    for (const LibraryComponentType type :
         {LibraryComponentType::storeManager, LibraryComponentType::changeSetManager, LibraryComponentType::ioManager,
          LibraryComponentType::revisionManager, LibraryComponentType::calendarManager,
          LibraryComponentType::contactsManager}) {
        table.setComponentFactory(type, [this, type](ondrix::LibraryManager &manager) {
            auto component = std::make_shared<StubComponent>(manager, type, stubName(type), journal);
            components[type] = component;
            // Called before the manager receives the stub, which gives a test the chance to arm a
            // failure ahead of the first step.
            if (onCreate)
                onCreate(component->behaviour);
            return component;
        });
    }
    for (const LibraryServiceType type :
         {LibraryServiceType::uiDatabase, LibraryServiceType::mirrorService, LibraryServiceType::cloudKitService,
          LibraryServiceType::fullTextSearchService, LibraryServiceType::undoService,
          LibraryServiceType::dropboxService}) {
        table.setServiceFactory(type, [this, type](ondrix::LibraryManager &manager) -> std::shared_ptr<ondrix::LibraryService> {
            std::shared_ptr<ondrix::LibraryService> made;
            StubBehaviour *behaviour = nullptr;
            // The database and undo stubs are also kept under their own types, because tests need
            // members that a plain LibraryService pointer does not offer.
            if (type == LibraryServiceType::uiDatabase) {
                uiDatabase = std::make_shared<StubUIDatabase>(manager, journal);
                behaviour = &uiDatabase->behaviour;
                made = uiDatabase;
            } else if (type == LibraryServiceType::undoService) {
                // The flag is read when the service is created, so a test has to set it before
                // then.
                undoService = std::make_shared<StubUndoService>(manager, journal, undoServiceHasUndoManager);
                behaviour = &undoService->behaviour;
                made = undoService;
            } else {
                auto service = std::make_shared<StubService>(manager, type, stubName(type), journal);
                behaviour = &service->behaviour;
                made = service;
            }
            services[type] = made;
            if (onCreate)
                onCreate(*behaviour);
            return made;
        });
    }
    return table;
}

// The name a refresh is expected to produce: the computer name followed by the manager's
// identifier suffix, or nothing if the machine reports no name.
std::optional<QString> refreshedDeviceName() {
    const std::optional<QString> computerName = ondrix::CurrentMachine::computerName();
    if (!computerName)
        return std::nullopt;
    return *computerName + ondrix::LibraryManager::identifierSuffix();
}

// Runs the main queue until the name has arrived and the caller's pointer is the only one left.
// The manager comes in by reference to avoid adding to that count; a caller holding a second copy
// would never see it settle. Without a computer name there is nothing to wait for.
void settleDeviceNameRefresh(const std::shared_ptr<ondrix::LibraryManager> &manager) {
    const std::optional<QString> expected = refreshedDeviceName();
    if (!expected)
        return;
    // The refresh holds the manager until its save on the main thread is done.
    const bool settled = platform::DispatchQueue::main()->runUntil(
        [&] { return manager->currentDeviceName() == expected && manager.use_count() == 1; });
    EXPECT_TRUE(settled) << "the device name was not refreshed";
}

ondrix::Device storedDevice(qint64 modelVersion) {
    ondrix::Device device(QStringLiteral("3F2504E0-4F89-11D3-9A0C-0305E82C3301"));
    device.updateForCurrentMac();
    // Set after updateForCurrentMac(), so that the record ends up with exactly the name a refresh
    // would give it.
    device.setName(refreshedDeviceName());
    device.setModelVersion(modelVersion);
    device.setLibraryCreationDate(platform::Date::withTimeIntervalSinceReferenceDate(600000000.0));
    return device;
}

QString deviceRecordPath(const QString &libraryRootPath) {
    return libraryRootPath + QStringLiteral("/PersistentInfo/Info.plist");
}

// The file is truncated before the device is serialised, so a device that yields no property list
// leaves an empty file. A failed ASSERT ends only this helper, not the calling test.
void writeDeviceRecord(const QString &path, const ondrix::Device &device, platform::PropertyListFormat format) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    const std::optional<QByteArray> data = device.propertyList(format);
    ASSERT_TRUE(data);
    file.write(*data);
}

// No value if the file cannot be opened; otherwise the result is what Device makes of its bytes.
std::optional<ondrix::Device> readDeviceRecord(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return ondrix::Device::withPropertyList(file.readAll());
}

} // namespace librarytests
