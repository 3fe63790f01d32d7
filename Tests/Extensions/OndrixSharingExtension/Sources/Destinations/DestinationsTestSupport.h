#pragma once
#include <QDir>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <optional>
#include "LibraryManager/Components/BucketManager/Store.h"
#include "LibraryManager/Components/BucketManager/StoreManager.h"
#include "LibraryManager/LibraryComponentRegistry.h"
#include "LibraryManager/LibraryComponentState.h"
#include "LibraryManager/LibraryManager.h"
#include "LibraryManager/RootsConfiguration.h"
#include "NSItemProvider/Destination.h"
#include "Platform/Values/AttributedString.h"
#include "Sources/Destinations/DestinationHost.h"

namespace destinationtests {

/// A library with the store manager only, as the extension opens it, in a
/// scratch folder that also holds the preferences of the test.
class ScratchLibrary {
public:
    ScratchLibrary()
        : m_containers(qgetenv("ONDRIX_GROUP_CONTAINERS_ROOT")), m_config(qgetenv("XDG_CONFIG_HOME")) {
        qputenv("ONDRIX_GROUP_CONTAINERS_ROOT", QDir(m_folder.path()).filePath(QStringLiteral("groups")).toUtf8());
        qputenv("XDG_CONFIG_HOME", QDir(m_folder.path()).filePath(QStringLiteral("config")).toUtf8());
        const QString root = QDir(m_folder.path()).filePath(QStringLiteral("library"));
        QDir().mkpath(root + QStringLiteral("/Stores"));
        ondrix::LibraryComponentRegistry registry;
        registry.setComponentFactory(ondrix::LibraryComponentType::storeManager,
                                     [](ondrix::LibraryManager &manager) { return std::make_shared<ondrix::StoreManager>(manager); });
        manager = ondrix::LibraryManager::create(
            ondrix::RootsConfiguration::custom(QUrl::fromLocalFile(root), QUrl::fromLocalFile(root)),
            QList<ondrix::LibraryComponentType>{ondrix::LibraryComponentType::storeManager}, QList<ondrix::LibraryServiceType>{},
            registry);
        manager->setup();
        manager->awake();
        manager->start(false);
    }
    ~ScratchLibrary() {
        if (manager->state() < ondrix::LibraryComponentState::tearingDown)
            manager->tearDown();
        qputenv("ONDRIX_GROUP_CONTAINERS_ROOT", m_containers);
        qputenv("XDG_CONFIG_HOME", m_config);
    }
    [[nodiscard]] std::shared_ptr<ondrix::StoreManager> stores() const { return manager->component<ondrix::StoreManager>(); }
    [[nodiscard]] QUrl sharedRoot() const { return manager->sharedRoot(); }
    /// Stores the project, its notes and their paragraphs.
    void store(const ondrix::Document &project) const {
        const auto store = stores()->make(project.identifier());
        store->save(project);
        for (const auto &section : project.sections()) {
            store->save(section);
            for (const auto &paragraph : section.paragraphs())
                store->save(paragraph);
        }
        store->tearDownNow();
    }

private:
    // Declared first so the folder outlives the library that writes into it.
    QTemporaryDir m_folder;
    QByteArray m_containers;
    QByteArray m_config;

public:
    std::shared_ptr<ondrix::LibraryManager> manager;
};

/// Records what the destination code asks of the share controller.
class FakeHost final : public ondrix::DestinationHost {
public:
    [[nodiscard]] std::shared_ptr<ondrix::StoreManager> storeManager() const override { return stores; }
    [[nodiscard]] std::optional<ondrix::Destination> currentDestination() const override { return current; }
    [[nodiscard]] bool hasUnsavedEdits() const override { return dirty; }
    void askToSaveEdits(const std::function<void()> &then) override {
        ++askedToSave;
        if (saveAnswer) {
            dirty = false;
            then();
        }
    }
    void changeDestination(const ondrix::Destination &destination) override {
        current = destination;
        changes.append(destination);
    }
    void markStoreAsAltered(const ondrix::Store &store) override { altered.append(store.identifier()); }
    void showAlert(const QString &message, const QString &) override { alerts.append(message); }
    [[nodiscard]] std::optional<platform::AttributedString> sharedContentForTemplate(ondrix::Store &) override { return sharedContent; }
    void scrollBodyToBeginning() override { events.append(QStringLiteral("scroll")); }
    void focusTitleSelectingAll() override { events.append(QStringLiteral("title")); }
    void moveInsertionPointToEndOfBody() override { events.append(QStringLiteral("body end")); }
    void setHeaderOpenLook(bool open) override { headerOpen = open; }
    void presentDestinationPopover(const std::shared_ptr<ondrix::PopoverMenuController> &menu) override { presented = menu; }
    [[nodiscard]] std::optional<QString> askForNewProjectTitle() override { return newProjectTitle; }
    void runAfter(int, std::function<void()> work) override { later.append(std::move(work)); }
    void runLater() {
        const auto pending = std::exchange(later, {});
        for (const auto &work : pending)
            work();
    }

    std::shared_ptr<ondrix::StoreManager> stores;
    std::optional<ondrix::Destination> current;
    bool dirty = false;
    bool saveAnswer = true;
    int askedToSave = 0;
    QList<ondrix::Destination> changes;
    QStringList altered;
    QStringList alerts;
    QStringList events;
    bool headerOpen = false;
    std::shared_ptr<ondrix::PopoverMenuController> presented;
    std::optional<QString> newProjectTitle;
    std::optional<platform::AttributedString> sharedContent;
    QList<std::function<void()>> later;
};

} // namespace destinationtests
