#pragma once
#include "Support/ScopedEnvironmentVariable.h"
// Helpers of the library manager's tests: scratch locations in place of the
// user's folders, stand-in components and services that record what the
// library manager asks of them, and log capture.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include "LibraryManager/LibraryComponent.h"
#include "LibraryManager/LibraryComponentRegistry.h"
#include "LibraryManager/LibraryComponentState.h"
#include "LibraryManager/LibraryService.h"
#include "LibraryManager/Models/SettingsParts/Device.h"
#include "LibraryManager/Services/UIDatabase/UIDatabase.h"
#include "LibraryManager/Services/Undo/UndoService.h"
#include "Platform/Values/PropertyList.h"
#include "Support/TestSupport.h"

namespace ondrix {
class LibraryManager;
}

namespace librarytests {

/// The process-wide scratch folder behind the app-group containers, the
/// user's configuration and data folders and the Documents folder of every
/// test in this executable (set before any test runs, so that values fixed
/// for the life of the process never point into the user's home).
[[nodiscard]] QString processScratchPath();
/// The Documents folder inside it.
[[nodiscard]] QString documentsPath();

using testsupport::ScopedEnvironmentVariable;

/// Points the app-group containers and the process's own defaults at a
/// fresh scratch folder for one test.
class ScratchDefaults {
public:
    ScratchDefaults();
    [[nodiscard]] const testsupport::ScratchFolder &folder() const { return m_folder; }

private:
    testsupport::ScratchFolder m_folder;
    ScopedEnvironmentVariable m_containers;
    ScopedEnvironmentVariable m_config;
};

/// Copies the logger's output into a scratch file for the life of the object.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    [[nodiscard]] QString text() const;

private:
    testsupport::ScratchFolder m_folder;
    std::optional<QString> m_previous;
};

/// What a stand-in does when one of its steps is called.
enum class StepFailure { none, stateError, error };

/// The steps the stand-ins record ("setup", "awake", "start", "suspend",
/// "unsuspend", "wait", "tearDown").
struct Journal {
    std::mutex mutex;
    QStringList entries;   // "<name>.<step>"
    void record(const QString &entry);
    [[nodiscard]] QStringList snapshot();
    /// The entries of one step, without the step ("a", "b" for "a.awake", "b.awake").
    [[nodiscard]] QStringList names(const QString &step);
};

/// Behaviour shared by the stand-in components and services: each step
/// follows the state rule, records itself, and fails as configured.
class StubBehaviour {
public:
    StubBehaviour(ondrix::LibraryManager &manager, QString name, std::shared_ptr<Journal> journal)
        : m_manager(manager), m_name(std::move(name)), m_journal(std::move(journal)) {}

    void failStep(const QString &step, StepFailure failure, QString description = {});
    void run(const QString &step, ondrix::LibraryComponentState working, ondrix::LibraryComponentState end);
    void wait();

    ondrix::LibraryManager &m_manager;
    QString m_name;
    std::shared_ptr<Journal> m_journal;
    std::atomic<ondrix::LibraryComponentState> m_state{ondrix::LibraryComponentState::uninitialized};
    std::map<QString, std::pair<StepFailure, QString>> m_failures;
};

/// The lifecycle of a stand-in: each step runs through its `behaviour`.
template <class Base>
class StubSteps : public Base {
public:
    StubSteps(ondrix::LibraryManager &manager, QString name, std::shared_ptr<Journal> journal)
        : behaviour(manager, std::move(name), std::move(journal)) {}

    [[nodiscard]] ondrix::LibraryManager &libraryManager() const override { return behaviour.m_manager; }
    [[nodiscard]] ondrix::LibraryComponentState state() const override { return behaviour.m_state.load(); }
    void setup() override {
        behaviour.run(QStringLiteral("setup"), ondrix::LibraryComponentState::settingUp, ondrix::LibraryComponentState::setUp);
    }
    void awake() override {
        behaviour.run(QStringLiteral("awake"), ondrix::LibraryComponentState::awaking, ondrix::LibraryComponentState::awake);
    }
    void start(bool inSuspendedState) override {
        behaviour.run(QStringLiteral("start"), ondrix::LibraryComponentState::starting,
                      inSuspendedState ? ondrix::LibraryComponentState::suspended : ondrix::LibraryComponentState::started);
    }
    void suspend() override {
        behaviour.run(QStringLiteral("suspend"), ondrix::LibraryComponentState::suspended,
                      ondrix::LibraryComponentState::suspended);
    }
    void unsuspend() override {
        behaviour.run(QStringLiteral("unsuspend"), ondrix::LibraryComponentState::started,
                      ondrix::LibraryComponentState::started);
    }
    void waitUntilFinished() override { behaviour.wait(); }
    void tearDown() override {
        behaviour.run(QStringLiteral("tearDown"), ondrix::LibraryComponentState::tearingDown,
                      ondrix::LibraryComponentState::tornDown);
    }

    StubBehaviour behaviour;
};

/// A stand-in service: its lifecycle as `StubSteps`, and every update and
/// deletion answered with success.
template <class Base>
class StubServiceSteps : public StubSteps<Base> {
public:
    using StubSteps<Base>::StubSteps;
    void processUpdate(const std::shared_ptr<ondrix::Store> &, const ondrix::StoreUpdateInfo &,
                       typename Base::CompletionHandler completionHandler) override {
        completionHandler(nullptr);
    }
    void processDeletion(const QString &, typename Base::CompletionHandler completionHandler) override {
        completionHandler(nullptr);
    }
};

class StubComponent : public StubSteps<ondrix::LibraryComponent> {
public:
    StubComponent(ondrix::LibraryManager &manager, ondrix::LibraryComponentType type, QString name,
                  std::shared_ptr<Journal> journal)
        : StubSteps(manager, std::move(name), std::move(journal)), m_type(type) {}

    [[nodiscard]] ondrix::LibraryComponentType libraryComponentType() const override { return m_type; }

private:
    ondrix::LibraryComponentType m_type;
};

class StubService : public StubServiceSteps<ondrix::LibraryService> {
public:
    StubService(ondrix::LibraryManager &manager, ondrix::LibraryServiceType type, QString name,
                std::shared_ptr<Journal> journal)
        : StubServiceSteps(manager, std::move(name), std::move(journal)), m_type(type) {}

    [[nodiscard]] ondrix::LibraryServiceType libraryServiceType() const override { return m_type; }

private:
    ondrix::LibraryServiceType m_type;
};

/// A UI database that keeps device records in a list.
class StubUIDatabase : public StubServiceSteps<ondrix::UIDatabase> {
public:
    StubUIDatabase(ondrix::LibraryManager &manager, std::shared_ptr<Journal> journal)
        : StubServiceSteps(manager, QStringLiteral("uiDatabase"), std::move(journal)) {}

    [[nodiscard]] QList<ondrix::Device> devices() const override;
    void upsertOrDelete(const ondrix::Device &device) override;
    void performAndWaitThrowingError(const std::function<void()> &body) override;
    void performSave(const std::weak_ptr<const void> &source) override;

    mutable std::mutex mutex;
    QList<ondrix::Device> storedDevices;
    QList<ondrix::Device> pendingDevices;
    int saveCount = 0;
    std::weak_ptr<const void> lastSaveSource;
    bool failSaves = false;
    /// The undo disable count seen by each upsert (with an undo service).
    QList<int> undoDisableCountsAtUpsert;
};

/// An undo service with a stand-in undo manager.
class StubUndoService : public StubServiceSteps<ondrix::UndoService> {
public:
    StubUndoService(ondrix::LibraryManager &manager, std::shared_ptr<Journal> journal, bool hasUndoManager)
        : StubServiceSteps(manager, QStringLiteral("undoService"), std::move(journal)), m_hasUndoManager(hasUndoManager) {}

    [[nodiscard]] ondrix::UndoManager *undoManager() const override;
    [[nodiscard]] int activeUndoDisableCount() const override { return m_count; }
    void setActiveUndoDisableCount(int count) override;

    /// Whether undo registration is on, as the count switches it.
    bool registrationEnabled = true;
    int switchCount = 0;

private:
    bool m_hasUndoManager;
    int m_count = 0;
};

/// A factory table whose entries make stand-ins that record into `journal`;
/// the made objects are kept in the maps so tests can configure them in
/// their `onCreate` callbacks.
struct StubFactories {
    std::shared_ptr<Journal> journal = std::make_shared<Journal>();
    std::map<ondrix::LibraryComponentType, std::shared_ptr<StubComponent>> components;
    std::map<ondrix::LibraryServiceType, std::shared_ptr<ondrix::LibraryService>> services;
    std::function<void(StubBehaviour &)> onCreate;
    std::shared_ptr<StubUIDatabase> uiDatabase;
    std::shared_ptr<StubUndoService> undoService;
    bool undoServiceHasUndoManager = true;

    [[nodiscard]] ondrix::LibraryComponentRegistry registry();
};

/// The name a stand-in of a kind records under ("storeManager", "uiDatabase").
[[nodiscard]] QString stubName(ondrix::LibraryComponentType type);
[[nodiscard]] QString stubName(ondrix::LibraryServiceType type);

/// The name the device-name refresh gives the current device; none when the
/// computer has no name.
[[nodiscard]] std::optional<QString> refreshedDeviceName();

/// Runs the main queue until the device-name refresh that `awake()` started
/// has named the current device and saved it (at once when the computer has
/// no name, so the refresh changes nothing).
void settleDeviceNameRefresh(const std::shared_ptr<ondrix::LibraryManager> &manager);

/// A device record as an earlier launch of a program of `modelVersion` would
/// have left it.
[[nodiscard]] ondrix::Device storedDevice(qint64 modelVersion);
/// Where a library under `libraryRootPath` keeps this installation's record.
[[nodiscard]] QString deviceRecordPath(const QString &libraryRootPath);

/// Writes a device record file: the property list of `device`.
void writeDeviceRecord(const QString &path, const ondrix::Device &device,
                       platform::PropertyListFormat format = platform::PropertyListFormat::binary);
/// Reads a device record file back; none when it is missing.
[[nodiscard]] std::optional<ondrix::Device> readDeviceRecord(const QString &path);

} // namespace librarytests
