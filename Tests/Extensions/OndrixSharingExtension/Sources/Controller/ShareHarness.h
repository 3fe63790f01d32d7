#pragma once
// The share road without a screen: a scratch app-group container with a
// seeded library, a context built from items, the controller on a headless
// body view, and ports that record what the window would show.
#include <QCoreApplication>
#include <QDir>
#include <QList>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>
#include <utility>
#include "Controllers/SectionList/SectionController.h"
#include "LibraryManager/Components/BucketManager/Store.h"
#include "LibraryManager/Components/BucketManager/StoreManager.h"
#include "LibraryManager/LibraryManager.h"
#include "LibraryManager/Preferences/Preferences.h"
#include "Models/Document.h"
#include "Models/Paragraph.h"
#include "Models/ParagraphStyle.h"
#include "Models/Section.h"
#include "OndrixMacEditor/Popovers/PopoverMenuController.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Extensions/ItemProvider.h"
#include "Platform/Resources/Bundle.h"
#include "Sources/Controller/AlertPresenter.h"
#include "Sources/Controller/ShareViewController.h"
#include "Sources/Controller/ShareViewPort.h"
#include "Sources/Destinations/DestinationChooser.h"
#include "Sources/Host/ControllerDestinationHost.h"
#include "Sources/Host/ShareExtensionContext.h"
#include "Sources/LinkMetadata/LinkMetadataFetcher.h"
#include "Support/ScopedEnvironmentVariable.h"
#include "Support/TestSupport.h"
#include "Support/Foundation/HeadlessSectionTextView.h"
#include "Editing/SectionTextViewEditor.h"

namespace sharetests {

/// What the window would show, as the controller last set it.
struct RecordingPort : ondrix::ShareViewPort {
    QString headerText;
    QList<ondrix::SharedItemsStatus> statuses;
    DoneButton doneButton = DoneButton::save;
    bool doneEnabled = false;
    bool insertEnabled = true;
    bool overlayShown = false;
    qsizetype overlayCount = -1;
    bool dot = false;
    int endEditingCalls = 0;
    /// Every report of a save's progress; none when it ended.
    QList<std::optional<double>> saveProgress;
    std::shared_ptr<ondrix::HeadlessSectionTextView> body;

    void setHeaderText(const QString &text) override { headerText = text; }
    void showSharedItemsStatus(const ondrix::SharedItemsStatus &status) override { statuses.append(status); }
    void updateHeaderButtons(DoneButton button, bool enabled) override {
        doneButton = button;
        doneEnabled = enabled;
    }
    void setInsertEnabled(bool enabled) override { insertEnabled = enabled; }
    void showSharingOverlay(const QList<ondrix::DecodedItem::Category> &categories) override {
        overlayShown = true;
        overlayCount = categories.size();
    }
    void hideSharingOverlay() override { overlayShown = false; }
    [[nodiscard]] bool dotButtonIsOn() const override { return dot; }
    void setDotButtonOn(bool on) override { dot = on; }
    void endEditing() override { ++endEditingCalls; }
    void moveInsertionPointToEndOfBody() override {
        body->setSelectedRange(platform::Range(body->getTextStorage()->length(), 0));
        body->setIsFirstResponder(true);
    }
    void makeBodyFirstResponder() override { body->setIsFirstResponder(true); }
    void scrollSelectionToVisible() override {}
    void showSaveProgress(std::optional<double> fraction) override { saveProgress.append(fraction); }
    [[nodiscard]] ondrix::SharedItemsStatus lastStatus() const {
        return statuses.isEmpty() ? ondrix::SharedItemsStatus{} : statuses.last();
    }
};

/// Alerts answered by script, in order; an alert nobody expected fails the test.
struct ScriptedAlerts : ondrix::AlertPresenter {
    QList<int> answers;
    QList<ondrix::AlertRequest> shown;
    int runModal(const ondrix::AlertRequest &alert) override {
        shown.append(alert);
        if (answers.isEmpty()) {
            ADD_FAILURE() << "unexpected alert: " << alert.message.toStdString();
            return 1;
        }
        return answers.takeFirst();
    }
};

struct FakeTitle : ondrix::TitleTextViewProtocol {
    QString text;
    bool endedWithReturn = false;
    [[nodiscard]] QString string() const override { return text; }
    void setString(const QString &string) override { text = string; }
    [[nodiscard]] bool didEndEditingUsingReturn() const override { return endedWithReturn; }
};

/// A link-title fetch that answers when the test says so.
struct FakeLinkFetcher : ondrix::LinkMetadataFetcher {
    struct Shared {
        QList<QUrl> requested;
        Completion pending;
        int cancels = 0;
    };
    explicit FakeLinkFetcher(std::shared_ptr<Shared> shared) : m_shared(std::move(shared)) {}
    void startFetchingMetadata(const QUrl &url, Completion completion) override {
        m_shared->requested.append(url);
        m_shared->pending = std::move(completion);
    }
    void cancel() override {
        ++m_shared->cancels;
        m_shared->pending = nullptr;
    }
    std::shared_ptr<Shared> m_shared;
};

/// The search field's delay, run when the test says the user paused.
struct ManualSearchTimer final : ondrix::PopoverMenuSearchTimer {
    std::function<void()> pending;
    /// Each keystroke restarts the delay: only the last search runs.
    void schedule(const QString &, int, std::function<void()> handler) override { pending = std::move(handler); }
    void fire() {
        if (const auto handler = std::exchange(pending, nullptr))
            handler();
    }
};

/// The destination chooser's host without a window: the controller answers
/// for the note and the library as in the program; the popover stays a
/// model the test drives with keys, as the popup's view would.
struct HeadlessDestinationHost final : ondrix::ControllerDestinationHost {
    explicit HeadlessDestinationHost(ondrix::ShareViewController &controller) : ControllerDestinationHost(controller) {}

    void scrollBodyToBeginning() override { events.append(QStringLiteral("scroll")); }
    void focusTitleSelectingAll() override { events.append(QStringLiteral("title")); }
    void moveInsertionPointToEndOfBody() override {
        events.append(QStringLiteral("body end"));
        controller().port()->moveInsertionPointToEndOfBody();
    }
    void setHeaderOpenLook(bool open) override { headerOpen = open; }
    /// Holds the open menu as the popup window would, until it is dismissed.
    void presentDestinationPopover(const std::shared_ptr<ondrix::PopoverMenuController> &menu) override {
        presented = menu;
        for (auto level = menu; level; level = level->submenuController())
            level->setSearchTimer(searchTimer);
        menu->dismissHandler = [this] { presented.reset(); };
    }
    [[nodiscard]] std::optional<QString> askForNewProjectTitle() override { return newProjectTitle; }
    void runAfter(int, std::function<void()> work) override { later.append(std::move(work)); }

    std::shared_ptr<ondrix::PopoverMenuController> presented;
    std::shared_ptr<ManualSearchTimer> searchTimer = std::make_shared<ManualSearchTimer>();
    bool headerOpen = false;
    QStringList events;
    std::optional<QString> newProjectTitle;
    QList<std::function<void()>> later;
};

inline ondrix::Paragraph paragraph(const QString &identifier, const QString &text, float priority,
                                   const ondrix::ParagraphStyle &style = ondrix::ParagraphStyle::body(0)) {
    ondrix::Paragraph made = ondrix::Paragraph::withText(platform::AttributedString(text), style);
    made.setIdentifier(identifier);
    made.setPriority(priority);
    return made;
}

/// One project "P1" with note "N1" ("First line", "Second line"), written as
/// the main application would, in a scratch app-group container.
class ShareHarness {
public:
    /// A harness over the scratch folder of another harness (a second
    /// process's view of the same library) seeds nothing.
    explicit ShareHarness(const QString &existingRoot = {})
        : m_root(existingRoot.isEmpty() ? m_folder.path() : existingRoot),
          m_containers("ONDRIX_GROUP_CONTAINERS_ROOT", m_root + QStringLiteral("/groups")),
          m_config("XDG_CONFIG_HOME", m_root + QStringLiteral("/config")),
          m_data("XDG_DATA_HOME", m_root + QStringLiteral("/data")) {
        platform::Bundle::setMain(platform::Bundle::named(QStringLiteral("OndrixShareExtension")));
        QDir().mkpath(applicationPath());
        if (!existingRoot.isEmpty())
            return;
        withApplicationLibrary([&](ondrix::StoreManager &stores) {
            const std::shared_ptr<ondrix::Store> store = stores.make(QStringLiteral("P1"));
            store->save(seededProject());
            const ondrix::Section note = seededNote();
            store->save(note);
            for (const ondrix::Paragraph &each : note.paragraphs()) {
                ondrix::Paragraph stored = each;
                stored.setStoreIdentifier(QStringLiteral("P1"));
                stored.setSectionIdentifier(QStringLiteral("N1"));
                store->save(stored);
            }
            store->tearDownNow();
        });
    }
    ~ShareHarness() {
        dropChooser();
        controller.reset();
        platform::DispatchQueue::main()->runUntilIdle();
        ondrix::setSharedLibraryManager(nullptr);
    }

    /// The project the harness seeds, holding seededNote().
    static ondrix::Document seededProject() {
        ondrix::Document project = ondrix::Document::withIdentifier(QStringLiteral("P1"));
        project.setTitle(QStringLiteral("Project"));
        return project;
    }

    static ondrix::Section seededNote() {
        ondrix::Section note;
        note.setIdentifier(QStringLiteral("N1"));
        note.setTitle(QStringLiteral("Groceries"));
        note.setType(ondrix::SectionType::regular);
        note.setStoreIdentifier(QStringLiteral("P1"));
        note.setParagraphs({paragraph(QStringLiteral("p1"), QStringLiteral("First line"), 0),
                            paragraph(QStringLiteral("p2"), QStringLiteral("Second line"), 1)});
        return note;
    }

    [[nodiscard]] QString root() const { return m_root; }
    [[nodiscard]] QString releasePath() const { return m_root + QStringLiteral("/groups/Release"); }
    [[nodiscard]] QString applicationPath() const { return releasePath() + QStringLiteral("/Application"); }
    [[nodiscard]] QString extensionPath() const { return releasePath() + QStringLiteral("/Extensions/OndrixShareExtension"); }
    [[nodiscard]] ondrix::RootsConfiguration extensionRoots() const {
        return ondrix::RootsConfiguration::custom(QUrl::fromLocalFile(extensionPath()),
                                                  QUrl::fromLocalFile(applicationPath()));
    }

    /// Runs `body` with the main application's own library, started.
    template <typename Body>
    void withApplicationLibrary(Body body) {
        const auto manager = ondrix::LibraryManager::create(
            ondrix::RootsConfiguration::custom(QUrl::fromLocalFile(applicationPath()), QUrl::fromLocalFile(applicationPath())),
            QList<ondrix::LibraryComponentType>{ondrix::LibraryComponentType::storeManager},
            QList<ondrix::LibraryServiceType>{});
        manager->setup();
        manager->awake();
        manager->start(false);
        body(*manager->component<ondrix::StoreManager>(), *manager);
        manager->tearDown();
    }
    template <typename Body>
        requires std::is_invocable_v<Body, ondrix::StoreManager &>
    void withApplicationLibrary(Body body) {
        withApplicationLibrary([&](ondrix::StoreManager &stores, ondrix::LibraryManager &) { body(stores); });
    }

    /// What the store holds now, read through a fresh application library.
    std::optional<ondrix::Section> storedNote(const QString &identifier = QStringLiteral("N1")) {
        std::optional<ondrix::Section> found;
        withApplicationLibrary([&](ondrix::StoreManager &stores) {
            const auto store = stores.store(QStringLiteral("P1"), false);
            found = store->fetchSection(identifier);
            if (found)
                found->setParagraphs(store->fetchParagraphs(*found));
            store->tearDownNow();
        });
        return found;
    }

    /// Starts a share of these items, as the program does, and lets the
    /// decoding run to its end.
    void start(QList<platform::ExtensionItem> items, ondrix::RootsConfiguration roots) {
        dropChooser();
        context = std::make_shared<ondrix::ShareExtensionContext>(std::move(items));
        port = std::make_shared<RecordingPort>();
        body = std::make_shared<ondrix::HeadlessSectionTextView>();
        body->setIsFirstResponder(false);
        port->body = body;
        alerts = std::make_shared<ScriptedAlerts>();
        alerts->answers = alertAnswersAtStart;
        title = std::make_shared<FakeTitle>();
        links = std::make_shared<FakeLinkFetcher::Shared>();
        ondrix::ShareViewController::Parts parts;
        parts.extensionContext = context;
        parts.port = port;
        parts.alerts = alerts;
        parts.bodyTextView = body;
        parts.titleTextView = title;
        parts.makeLinkMetadataFetcher = [shared = links] { return std::make_unique<FakeLinkFetcher>(shared); };
        parts.roots = std::move(roots);
        parts.showDestinationMenu = [this] {
            ++destinationMenus;
            if (chooser)
                chooser->showDestinationMenu();
        };
        controller = ondrix::ShareViewController::create(std::move(parts));
        controller->viewDidLoad();
        controller->viewWillAppear();
        controller->viewDidAppear();
        controller->viewDidShowFirstFrame();
        if (settleAfterStart)
            settle();
    }
    void start(QList<platform::ExtensionItem> items = {}) { start(std::move(items), extensionRoots()); }

    /// Runs the main queue until decoding has finished and the reopened
    /// note is read and shown (or three seconds passed).
    void settle() {
        platform::DispatchQueue::main()->runUntil(
            [&] {
                return controller->activeDecodingSessions() == 0 &&
                       port->lastStatus().kind != ondrix::SharedItemsStatus::Kind::processing &&
                       !controller->isLoadingNote();
            },
            std::chrono::milliseconds(3000));
        platform::DispatchQueue::main()->runUntilIdle();
    }

    /// The destination chooser over the running controller, with the sidebar
    /// the main application cached, loaded as the program loads it.
    void attachChooser() {
        destinationHost = std::make_unique<HeadlessDestinationHost>(*controller);
        chooser = ondrix::DestinationChooser::create(*destinationHost);
        chooser->sources().fetchSidebarItems(QUrl::fromLocalFile(applicationPath()));
        platform::DispatchQueue::main()->runUntil([&] { return chooser->sources().sidebarItems().has_value(); },
                                                  std::chrono::milliseconds(5000));
    }
    void dropChooser() {
        if (destinationHost)
            destinationHost->presented.reset();
        chooser.reset();
        destinationHost.reset();
    }
    /// Runs what the menus and the chooser left for later: the actions of
    /// chosen items (after the menu closed) and the delayed focus moves.
    void drainChooser() {
        for (int round = 0; round < 3; ++round) {
            QCoreApplication::processEvents();
            platform::DispatchQueue::main()->runUntilIdle();
            if (destinationHost)
                for (const auto &work : std::exchange(destinationHost->later, {}))
                    work();
        }
    }

    /// Ends the run as the program does after the request completed.
    void finish() {
        dropChooser();
        controller->tearDown();
        controller.reset();
        platform::DispatchQueue::main()->runUntilIdle();
        ondrix::setSharedLibraryManager(nullptr);
    }

    /// Insert as the user presses it, waiting for the shared files it copies
    /// in the background.
    void insert() {
        controller->insertSharedItems();
        waitForInsert();
    }
    void waitForInsert() {
        platform::DispatchQueue::main()->runUntil([&] { return !controller->isInserting(); });
        platform::DispatchQueue::main()->runUntilIdle();
    }

    /// Done as the user presses it, waiting for the save that runs in the
    /// background to end.
    void done() {
        controller->done();
        waitForSave();
    }
    void waitForSave() {
        platform::DispatchQueue::main()->runUntil([&] { return !controller->isSaving(); });
        platform::DispatchQueue::main()->runUntilIdle();
    }

    /// Binds the seeded note as the user's choice.
    void chooseSeededNote() {
        controller->showDestination(ShareHarness::seededProject(), ShareHarness::seededNote());
    }

    /// The user types a new title into the title editor.
    void editTitle(const QString &text) {
        title->text = text;
        controller->titleTextViewController()->textDidChange();
    }

    [[nodiscard]] QString bodyText() const { return body->getTextStorage()->string(); }

    testsupport::ScratchFolder m_folder;
    QString m_root;
    testsupport::ScopedEnvironmentVariable m_containers;
    testsupport::ScopedEnvironmentVariable m_config;
    testsupport::ScopedEnvironmentVariable m_data;
    std::shared_ptr<ondrix::ShareExtensionContext> context;
    std::shared_ptr<RecordingPort> port;
    std::shared_ptr<ondrix::HeadlessSectionTextView> body;
    std::shared_ptr<ScriptedAlerts> alerts;
    std::shared_ptr<FakeTitle> title;
    std::shared_ptr<FakeLinkFetcher::Shared> links;
    std::shared_ptr<ondrix::ShareViewController> controller;
    std::unique_ptr<HeadlessDestinationHost> destinationHost;
    std::shared_ptr<ondrix::DestinationChooser> chooser;
    QList<int> alertAnswersAtStart;
    bool settleAfterStart = true;
    int destinationMenus = 0;
};

inline platform::ExtensionItem textItem(const QString &text) {
    platform::ExtensionItem item;
    item.setAttributedContentText(platform::AttributedString(text));
    return item;
}

inline platform::ExtensionItem itemWith(const QList<platform::ItemProviderPtr> &providers) {
    platform::ExtensionItem item;
    item.setAttachments(providers);
    return item;
}

inline platform::ItemProviderPtr linkProvider(const QString &url) {
    auto provider = platform::ItemProvider::create();
    provider->registerURL(QStringLiteral("public.url"), QUrl(url));
    return provider;
}

} // namespace sharetests
