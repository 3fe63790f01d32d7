#include "Sources/Controller/ShareViewController.h"

#include <QDir>
#include <atomic>
#include <utility>
#include "Controllers/SectionList/SectionController.h"
#include "LibraryManager/BuildType.h"
#include "LibraryManager/Components/BucketManager/NoteWriter.h"
#include "LibraryManager/Components/BucketManager/Store.h"
#include "Models/Paragraph.h"
#include "Models/Section.h"
#include "LibraryManager/Components/BucketManager/StoreManager.h"
#include "LibraryManager/LibraryComponentType.h"
#include "LibraryManager/LibraryDirectory.h"
#include "LibraryManager/LibraryManager.h"
#include "LibraryManager/Preferences/Preferences.h"
#include "OndrixMacEditor/TextEditor/MacSectionStyleSheet.h"
#include "OndrixMacEditor/TextEditor/Tables/MacTableWidgetFactory.h"
#include "OndrixMacEditor/Themes/ThemeManager.h"
#include "OrvexFoundation/Caching/Cache.h"
#include "OrvexFoundation/Dates/Day.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "OrvexFoundation/Text/Localization.h"
#include "Core/CaughtError.h"
#include "Platform/Core/Error.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Sources/Controller/AlertPresenter.h"
#include "Sources/Controller/EditorKeyEquivalents.h"
#include "Sources/Controller/ShareNoteWrite.h"
#include "Sources/Controller/ShareViewPort.h"
#include "Sources/Controller/SharedBlobJournal.h"
#include "Sources/Destinations/DestinationSources.h"
#include "Sources/LinkMetadata/LinkMetadataFetcher.h"
#include "TextTransformation/Attachments/PlatformImageCache.h"
#include "Editing/SectionTextViewEditor.h"
#include "Editing/SectionTextViewProtocol.h"
#include "TextTransformation/Transformers/TransformContext.h"
#include "TextTransformation/ScreenStyleSheets/ScreenSectionStyleSheet.h"
#include "TextTransformation/StyleSheets/SectionStyleSheet.h"
#include "TextTransformation/StyleSheets/TextSize.h"
#include "TextTransformation/StyleSheets/TextSpacing.h"

namespace ondrix {

namespace {

std::shared_ptr<LibraryManager> &shareLibraryManagerSlot() {
    static std::shared_ptr<LibraryManager> libraryManager;
    return libraryManager;
}

std::weak_ptr<ShareViewController> &shareCurrentControllerSlot() {
    static std::weak_ptr<ShareViewController> controller;
    return controller;
}

/// At most this many earlier destinations are remembered.
constexpr qsizetype sharePreviousDestinationLimit = 4;

} // namespace

std::shared_ptr<LibraryManager> sharedLibraryManager() { return shareLibraryManagerSlot(); }
void setSharedLibraryManager(std::shared_ptr<LibraryManager> libraryManager) {
    shareLibraryManagerSlot() = std::move(libraryManager);
}
std::shared_ptr<ShareViewController> currentShareViewController() { return shareCurrentControllerSlot().lock(); }

std::shared_ptr<ShareViewController> ShareViewController::create(Parts parts) {
    std::shared_ptr<ShareViewController> controller(new ShareViewController(std::move(parts)));
    controller->setup();
    return controller;
}

ShareViewController::ShareViewController(Parts parts) : m_parts(std::move(parts)) {}

ShareViewController::~ShareViewController() { tearDown(); }

void ShareViewController::setup() {
    // The current controller is held weakly: the program owns the one
    // controller, and a finished one must go (and close the library).
    shareCurrentControllerSlot() = weak_from_this();
    orvex::Log().trace([] {
        const QString type = foundationBuildType == BuildType::debug ? QStringLiteral("debug") : QStringLiteral("release");
        return QStringLiteral("Build type: ") + type + QStringLiteral(" - application: ") + type;
    });
    const std::optional<qint64> firstWeekDay = Preferences::integer(PreferenceKey(QStringLiteral("firstWeekDay"), true));
    orvex::Day::setFirstWeekDay(firstWeekDay ? int(*firstWeekDay) : orvex::Day::firstWeekDay());
}

void ShareViewController::viewDidLoad() {
    m_hasInsertedContent = false;
    m_parts.port->setHeaderText(orvex::localized(QStringLiteral("sharingextension.chooseDestination")));
    // The extension follows the desktop's look, whatever the main
    // application's own appearance setting says.
    ThemeManager::shared().setAlwaysUsesSystemTheme(true);
    ThemeManager::shared().updateTheme(true);

    const bool started = setupLibraryManager();

    // Attachment pictures persist in the library's folder for them; without
    // a library they are kept for this run only.
    m_imageCache = std::make_shared<ScreenSectionStyleSheet::ImageCache>();
    if (const std::shared_ptr<LibraryManager> manager = started ? sharedLibraryManager() : nullptr)
        m_attachmentImageCache =
            std::make_shared<PlatformImageCache>(manager->directoryURL(LibraryDirectory::cachedAttachments).toLocalFile());
    else
        m_attachmentImageCache = std::make_shared<ScreenSectionStyleSheet::ImageCache>();
    m_textViewController = SectionTextViewController::create(m_parts.bodyTextView, m_parts.styleSheet);
    if (const auto sheet = std::dynamic_pointer_cast<ScreenSectionStyleSheet>(m_textViewController->sectionStyleSheet())) {
        sheet->setImageCache(m_imageCache);
        sheet->setAttachmentImageCache(m_attachmentImageCache);
    }
    // Tables in the note are shown by the editor's own table views.
    TableWidgetFactory::setShared(std::make_shared<MacTableWidgetFactory>());
    // The main application's text size and spacing; anything else stays standard.
    const std::shared_ptr<SectionStyleSheet> &styleSheet = m_textViewController->sectionStyleSheet();
    if (const auto size = Preferences::integer(PreferenceKey(QStringLiteral("textSize"), true)))
        styleSheet->setTextSize(fromRawValue(std::type_identity<TextSize>(), *size).value_or(TextSize::standard));
    if (const auto spacing = Preferences::integer(PreferenceKey(QStringLiteral("textSpacing"), true)))
        styleSheet->setTextSpacing(
            fromRawValue(std::type_identity<TextSpacing>(), *spacing).value_or(TextSpacing::standard));
    if (const auto screen = std::dynamic_pointer_cast<ScreenSectionStyleSheet>(styleSheet))
        m_parts.port->setupTitleTextView(*screen);
    updateAppearance();
    m_textViewController->setDelegate(shared_from_this());
    m_titleTextViewController = std::make_shared<TitleTextViewController>(m_parts.titleTextView);
    m_titleTextViewController->setDelegate(shared_from_this());

    if (!started) {
        // Without a library there is nothing to show a note in nor to save
        // into: tell the user and end the request instead of failing later.
        startLibraryFailedPath();
        return;
    }

    // Shared files an earlier session stored but never saved a note with
    // (it was killed) go now; this session keeps its own list.
    if (const std::shared_ptr<StoreManager> stores = storeManager()) {
        const QString journalFolder =
            QDir(sharedLibraryManager()->privateRoot().toLocalFile()).filePath(SharedBlobJournal::folderName());
        SharedBlobJournal::discardLeftovers(journalFolder, *stores);
        m_blobJournal = SharedBlobJournal::start(journalFolder);
    }

    // The crash guard: only a run that ended through Done or Cancel reopens
    // its note; the flag goes at every start, with the first frame (see
    // viewDidShowFirstFrame).
    const bool exitedNormally = Preferences::boolValue(PreferenceKey(exitedNormallyLastRunKey())).value_or(false);
    // Only the remembered list is read now; the note's store is opened once
    // the window is on the screen.
    const QList<Destination> remembered = exitedNormally ? previousDestinations() : QList<Destination>();
    m_reopensPreviousDestination = !remembered.isEmpty();
    if (m_reopensPreviousDestination) {
        m_parts.port->setHeaderText(remembered.first().document().title());
    } else {
        m_overlayShown = true;
        m_parts.port->showSharingOverlay({});
    }

    // The decoding starts from the background as the platform does, but
    // every change of the controller happens on the main queue.
    platform::DispatchQueue::global(platform::QualityOfService::userInitiated)->async([weakSelf = weak_from_this()] {
        laterOnMain(weakSelf, [](ShareViewController &self) { self.processSharedItems(); });
    });
    updateHeaderButtons();
}

void ShareViewController::laterOnMain(const std::weak_ptr<ShareViewController> &controller,
                                      std::function<void(ShareViewController &)> step) {
    // The controller is held weakly: when its window is gone (or the request
    // ended) before the step runs, there is nothing left to do it on.
    platform::DispatchQueue::main()->async([controller, step = std::move(step)] {
        if (const std::shared_ptr<ShareViewController> self = controller.lock(); self && !self->m_tornDown)
            step(*self);
    });
}

std::function<void()> ShareViewController::progressReporter(
    std::function<int()> percent, std::function<bool(const ShareViewController &)> isCurrent) {
    const std::weak_ptr<ShareViewController> weakSelf = weak_from_this();
    const auto shownPercent = std::make_shared<std::atomic<int>>(0);
    return [weakSelf, percent = std::move(percent), isCurrent = std::move(isCurrent), shownPercent] {
        const int now = percent();
        if (shownPercent->exchange(now) == now)
            return;
        laterOnMain(weakSelf, [isCurrent, now](ShareViewController &self) {
            if (isCurrent(self))
                self.m_parts.port->showSaveProgress(now / 100.0);
        });
    };
}

void ShareViewController::viewDidAppear() {
    QObject::disconnect(m_themeSubscription);
    const std::weak_ptr<ShareViewController> weakSelf = weak_from_this();
    m_themeSubscription = QObject::connect(&ThemeManager::shared(), &ThemeManager::themeChange, [weakSelf] {
        if (const std::shared_ptr<ShareViewController> self = weakSelf.lock())
            self->updateAppearance();
    });
    if (m_currentDestination)
        m_parts.port->moveInsertionPointToEndOfBody();
}

void ShareViewController::viewDidShowFirstFrame() {
    // The crash guard is written off the disk here rather than at start,
    // where its flush would hold back the window: no note is read before
    // the first frame, and only a note's loading can make the next run
    // crash again.
    Preferences::remove(PreferenceKey(exitedNormallyLastRunKey()));
    Preferences::synchronize();
    if (!m_reopensPreviousDestination)
        return;
    readPreviousDestinationInBackground();
}

bool ShareViewController::setupLibraryManager() {
    const std::shared_ptr<LibraryManager> manager =
        LibraryManager::create(m_parts.roots, QList<LibraryComponentType>{LibraryComponentType::storeManager},
                               QList<LibraryServiceType>{});
    bool started = false;
    try {
        manager->setup();
        manager->awake();
        manager->start(false);
        if (manager->state() != LibraryComponentState::started)
            throw platform::Error(QStringLiteral("ShareViewController.FailedToStartError"), 0,
                                  QStringLiteral("The library manager did not reach the started state"));
        setSharedLibraryManager(manager);
        started = true;
    } catch (...) {
        const platform::ErrorPointer error = caughtError();
        orvex::Log().error([&] { return QStringLiteral("Library setup failed with error:\n") + error->description(); });
    }
    orvex::Log().trace([&] {
        return QStringLiteral("Local device is ") + manager->currentDeviceName().value_or(QStringLiteral("nil")) +
               QLatin1Char('.');
    });
    orvex::Log().trace([&] {
        return QStringLiteral("Cloud container is ") + LibraryManager::ubiquityContainerIdentifier() + QLatin1Char('.');
    });
    orvex::Log().trace([&] {
        return QStringLiteral("Shared container is ") + manager->sharedRoot().toLocalFile() + QLatin1Char('.');
    });
    orvex::Log().trace([&] {
        return QStringLiteral("Private container is ") + manager->privateRoot().toLocalFile() + QLatin1Char('.');
    });
    return started;
}

void ShareViewController::startLibraryFailedPath() {
    m_libraryFailed = true;
    showSharedItemsStatus({SharedItemsStatus::Kind::noItems, {}});
    laterOnMain(weak_from_this(), [](ShareViewController &self) {
        self.showAlert(orvex::localized(QStringLiteral("sharingextension.libraryFailedMessage")),
                       orvex::localized(QStringLiteral("sharingextension.libraryFailedInformation")));
        self.cancel();
    });
}

void ShareViewController::updateAppearance() {
    // Pictures were rendered in the old theme's colours.
    if (m_imageCache)
        m_imageCache->purgeAllEntries();
    if (m_attachmentImageCache)
        m_attachmentImageCache->purgeAllEntries();
    const auto sheet = std::dynamic_pointer_cast<MacSectionStyleSheet>(m_textViewController->sectionStyleSheet());
    if (!sheet)
        return;
    const bool themeChanged = sheet->theme() != ThemeManager::shared().theme();
    sheet->setTheme(ThemeManager::shared().theme());
    // The note's text carries the colours it was drawn with: a shown note is
    // drawn again in the new ones. Its edits go into the note first; then
    // every paragraph is drawn again.
    if (const std::shared_ptr<SectionController> sectionController = shownSectionController();
        themeChanged && sectionController) {
        sectionController->refreshTextView(std::make_shared<TransformContext>());
        sectionController->depopulateTextView();
        sectionController->populateTextViewWithViewSection();
    }
}

void ShareViewController::tearDown() {
    if (m_tornDown)
        return;
    // A save still writing stops first; a note it completed is handed over.
    // An Insert still copying stops too: the journal removes its files. A
    // note still being read is dropped, its thread out of the store first.
    stopRunningRead(true);
    stopRunningSave();
    stopRunningInsert();
    stopSlicedInsertion();
    m_tornDown = true;
    QObject::disconnect(m_themeSubscription);
    if (m_linkMetadataProvider)
        m_linkMetadataProvider->cancel();
    discardUnsavedSharedFiles();
    const std::shared_ptr<LibraryManager> manager = sharedLibraryManager();
    if (!manager || m_libraryFailed)
        return;
    try {
        manager->tearDown();
    } catch (...) {
        const platform::ErrorPointer error = caughtError();
        orvex::Log().error([&] {
            return QStringLiteral("Failed to tear down library manager in the sharing extension deinit ") +
                   error->description();
        });
    }
}

std::shared_ptr<StoreManager> ShareViewController::storeManager() const {
    const std::shared_ptr<LibraryManager> manager = sharedLibraryManager();
    return manager ? manager->component<StoreManager>() : nullptr;
}

std::shared_ptr<Store> ShareViewController::openStore(const QString &identifier, const char *function) const {
    const std::shared_ptr<StoreManager> stores = storeManager();
    std::shared_ptr<Store> store;
    if (stores) {
        try {
            store = stores->store(identifier, false);
        } catch (...) {
            store.reset();
        }
    }
    if (!store) {
        orvex::Log().error([&] {
            return QStringLiteral("Failed to load store from ") +
                   (m_currentDestination ? m_currentDestination->debugDescription() : QStringLiteral("nil")) +
                   QStringLiteral(" for insertion of content.") + QStringLiteral(" (") + QLatin1String(function) +
                   QLatin1Char(')');
        });
    }
    return store;
}

// -- Destinations --------------------------------------------------------

QList<Destination> ShareViewController::previousDestinations() const {
    QList<Destination> destinations;
    const auto stored = Preferences::array<QVariantMap>(PreferenceKey(previousDestinationsKey()));
    for (const QVariantMap &dictionary : stored.value_or(QList<QVariantMap>()))
        destinations.append(Destination::withPropertyDictionary(dictionary));
    return destinations;
}

void ShareViewController::findPreviousDestination() {
    const std::shared_ptr<StoreManager> stores = storeManager();
    if (!stores)
        return;
    for (const Destination &entry : previousDestinations()) {
        // The remembered note names its project by the project's identifier.
        Section remembered = entry.section();
        remembered.setStoreIdentifier(entry.document().identifier());
        if (std::optional<Destination> found = DestinationSources::destination(remembered, stores)) {
            m_previousDestination = std::move(found);
            return;
        }
    }
}

void ShareViewController::showPreviousDestination() {
    // A note chosen meanwhile is the person's choice and stays.
    if (!std::exchange(m_reopensPreviousDestination, false) || m_currentDestination || m_tornDown)
        return;
    findPreviousDestination();
    const std::optional<Destination> found = std::exchange(m_previousDestination, std::nullopt);
    if (!found) {
        // None of the remembered notes is there any more: the window asks
        // for one as on a first share.
        m_parts.port->setHeaderText(orvex::localized(QStringLiteral("sharingextension.chooseDestination")));
        m_overlayShown = true;
        updateSharingOverlay();
        return;
    }
    m_currentDestination = found;
    showDestination(found->document(), found->section());
    setState(State::unedited);
}

void ShareViewController::destinationWasMade(const Destination &destination) {
    if (m_unsavedMadeNote && m_unsavedMadeNote->second != destination.section().identifier())
        removeUnsavedMadeNote();
    m_unsavedMadeNote = std::pair{destination.document().identifier(), destination.section().identifier()};
}

void ShareViewController::removeUnsavedMadeNote() {
    const std::optional<std::pair<QString, QString>> made = std::exchange(m_unsavedMadeNote, std::nullopt);
    if (!made)
        return;
    const std::shared_ptr<Store> store = openStore(made->first, "removeUnsavedMadeNote()");
    if (!store)
        return;
    try {
        NoteWriter::removeNote(*store, made->second);
    } catch (const std::exception &error) {
        orvex::Log().error([&] {
            return QStringLiteral("Failed to remove the unsaved new note: ") + QString::fromUtf8(error.what());
        });
    }
    store->tearDownNow();
    markStoreAsAltered(*store);
}

void ShareViewController::showDestination(const Document &document, const Section &section) {
    // A note made here and left without a save goes again.
    if (m_unsavedMadeNote && m_unsavedMadeNote->second != section.identifier())
        removeUnsavedMadeNote();
    Section bound = section;
    const std::shared_ptr<Store> store = openStore(document.identifier(), "showDestination(document:section:)");
    if (!store)
        return;
    // A note the store does not hold yet is written whole by the first save.
    const bool isNew = !store->fetchSection(section.identifier()).has_value();
    // The menus hand over notes without their text: the editor shows the
    // paragraphs as the store holds them now.
    try {
        bound.setParagraphs(store->fetchParagraphs(section));
    } catch (const std::exception &error) {
        orvex::Log().error([&] { return QStringLiteral("Failed to read the note's paragraphs: ") + QString::fromUtf8(error.what()); });
    }
    store->tearDownNow();
    bound.setStoreIdentifier(document.identifier());
    // The note chosen replaces the reopened one still being read, and
    // Done pressed while it was read was not meant for this one.
    if (stopRunningRead(false))
        m_doneWaitsForNote = false;
    bindDestination(document, bound, isNew);
    endNoteLoading();
}

void ShareViewController::bindDestination(const Document &document, const Section &bound, bool isNew) {
    m_currentNoteIsNew = isNew;
    m_currentDestination = Destination(document, bound);
    const std::shared_ptr<SectionController> sectionController = SectionController::withSection(bound, storeManager());
    const std::shared_ptr<SectionTextViewEditor> editor = m_textViewController->sectionTextViewEditor();
    editor->setSectionController(sectionController);
    sectionController->populateTextViewWithViewSection();

    m_parts.port->setHeaderText(document.title());
    m_titleTextViewController->setTitle(bound.title());
    m_parts.port->setDotButtonOn(bound.type() == SectionType::onTheOndrix);
    if (m_overlayShown) {
        m_overlayShown = false;
        m_parts.port->hideSharingOverlay();
    }
    m_parts.port->updateTextViewInsets();
    // Undo starts over with the note shown.
    m_parts.bodyTextView->forgetUndoHistory();
    m_shownBodyText = platform::AttributedString(*m_parts.bodyTextView->getTextStorage());
    if (m_state != State::dirty)
        setState(State::unedited);
    rememberCurrentDestination();
    // An Insert pressed before there was a note goes into this one, once the
    // chooser that showed it is gone.
    if (m_insertWaitsForDestination)
        laterOnMain(weak_from_this(), [](ShareViewController &self) {
            if (self.m_insertWaitsForDestination && self.m_currentDestination && !self.m_hasInsertedContent)
                self.insertSharedItems();
        });
}

void ShareViewController::changeDestination(const Destination &to) {
    if (m_runningSave || isInserting())
        return;
    const std::shared_ptr<ShareViewController> self = shared_from_this();
    const auto show = [self, to] { self->showDestination(to.document(), to.section()); };
    if (m_state == State::dirty)
        askToSaveEdits(show);
    else
        show();
}

void ShareViewController::showDestinationMenu() {
    if (m_runningSave || isInserting())
        return;
    if (m_parts.showDestinationMenu)
        m_parts.showDestinationMenu();
}

void ShareViewController::rememberCurrentDestination() {
    if (!m_currentDestination)
        return;
    QList<Destination> destinations = previousDestinations();
    destinations.removeIf([&](const Destination &entry) { return entry == *m_currentDestination; });
    destinations.prepend(*m_currentDestination);
    // Only the records themselves are kept, without their children: only the
    // identifiers are read back, and note text is no property-list value.
    QVariantList stored;
    for (const Destination &entry : destinations.first(std::min(destinations.size(), sharePreviousDestinationLimit)))
        stored.append(QVariantMap{{QStringLiteral("document"), entry.document().propertyDictionaryExcludingChildren()},
                                  {QStringLiteral("section"), entry.section().propertyDictionaryExcludingChildren()}});
    Preferences::set(QVariant(stored), PreferenceKey(previousDestinationsKey()));
}

// -- Header and state ----------------------------------------------------

void ShareViewController::setState(State state) {
    m_state = state;
    updateHeaderButtons();
}

void ShareViewController::updateHeaderButtons() {
    // An Insert pressed while the reopened note is read is something to
    // save: Done then waits for the note and the items to go in.
    m_parts.port->updateHeaderButtons(m_state == State::saved ? ShareViewPort::DoneButton::done
                                                              : ShareViewPort::DoneButton::save,
                                      m_state != State::unedited || (isLoadingNote() && m_insertWaitsForDestination));
}

void ShareViewController::clickedDotButton() {
    if (!m_runningSave)
        setState(State::dirty);
}

void ShareViewController::toggleUpcomingStatus() {
    if (m_runningSave)
        return;
    m_parts.port->setDotButtonOn(!m_parts.port->dotButtonIsOn());
    setState(State::dirty);
}

void ShareViewController::insertTab() { m_parts.port->makeTitleFirstResponder(); }

bool ShareViewController::performKeyEquivalent(Qt::KeyboardModifiers modifiers, const QString &character) {
    const Qt::KeyboardModifiers relevant = EditorKeyEquivalents::relevantModifiers(modifiers);
    using Keys = EditorKeyEquivalents;
    if (relevant == (Keys::command | Keys::shift) && character == QLatin1String("U")) {
        toggleUpcomingStatus();
        return true;
    }
    if (relevant == Keys::command && character == QLatin1String(".")) {
        cancel();
        return true;
    }
    if (relevant == Keys::command && (character == QLatin1String("\r") || character == QLatin1String("\n"))) {
        insertSharedItems();
        return true;
    }
    if ((relevant == Keys::option && character == QLatin1String(" ")) ||
        (Keys::chordMatches(Keys::control, relevant) && character == QLatin1String("1"))) {
        showDestinationMenu();
        return true;
    }
    return false;
}

std::shared_ptr<SectionController> ShareViewController::shownSectionController() const {
    return std::dynamic_pointer_cast<SectionController>(m_textViewController->sectionTextViewEditor()->sectionController());
}

bool ShareViewController::titleDiffersFromNote() const {
    const std::shared_ptr<SectionController> sectionController = shownSectionController();
    return sectionController && m_titleTextViewController->title() != sectionController->sectionTitle();
}

void ShareViewController::sectionTextViewControllerDidChangeText(SectionTextViewController &) {
    if (m_state == State::unedited && m_shownBodyText && *m_shownBodyText == *m_parts.bodyTextView->getTextStorage())
        return;
    setState(State::dirty);
}

void ShareViewController::titleTextDidChange(bool relayout) {
    const std::shared_ptr<SectionController> sectionController = shownSectionController();
    if (!sectionController)
        return;
    if (titleDiffersFromNote()) {
        sectionController->registerChangeMadeInView();
        setState(State::dirty);
    }
    if (relayout)
        m_parts.port->updateTextViewInsets();
}

void ShareViewController::titleDidEndEditing(bool usingReturn) {
    if (!m_currentDestination || !m_textViewController->sectionTextViewEditor()->sectionController())
        return;
    titleTextDidChange(false);
    if (usingReturn)
        laterOnMain(weak_from_this(), [](ShareViewController &self) { self.m_parts.port->makeBodyFirstResponder(); });
}

void ShareViewController::discardUnsavedSharedFiles() {
    const std::shared_ptr<StoreManager> stores = storeManager();
    if (m_blobJournal && stores)
        m_blobJournal->discardUnreferenced(*stores);
}

} // namespace ondrix
