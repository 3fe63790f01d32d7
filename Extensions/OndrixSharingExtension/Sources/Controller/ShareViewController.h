#pragma once
#include "OndrixShareKitExport.h"
#include <QList>
#include <QMetaObject>
#include <QString>
#include <qnamespace.h>
#include <functional>
#include <memory>
#include <optional>
#include "LibraryManager/RootsConfiguration.h"
#include "NSItemProvider/DecodedItem.h"
#include "NSItemProvider/Destination.h"
#include "OndrixMacEditor/TextEditor/SectionTextViewController.h"
#include "OndrixMacEditor/TextEditor/TitleTextViewController.h"
#include "Sources/Controller/SharedItemsStatus.h"
#include "TextTransformation/ScreenStyleSheets/ScreenSectionStyleSheet.h"

namespace platform {
class ExtensionContext;
class MutableAttributedString;
} // namespace platform

namespace ondrix {

class AlertPresenter;
class LibraryManager;
class LinkMetadataFetcher;
class NSExtensionItemDecoder;
class SectionStyleSheet;
class SectionTextViewProtocol;
class ShareViewController;
class ShareViewPort;
class SectionController;
class ShareNoteRead;
class ShareNoteWrite;
class SharedBlobJournal;
class SharedItemsInsertion;
class Store;
class StoreManager;

/// The extension's one library, set when start-up succeeds.
[[nodiscard]] ONDRIX_SHARE_KIT_EXPORT std::shared_ptr<LibraryManager> sharedLibraryManager();
ONDRIX_SHARE_KIT_EXPORT void setSharedLibraryManager(std::shared_ptr<LibraryManager> libraryManager);
/// The running share controller; views reach it through this.
[[nodiscard]] ONDRIX_SHARE_KIT_EXPORT std::shared_ptr<ShareViewController> currentShareViewController();

/// The body editor's questions before it attaches files, answered by the
/// running share controller; with none running nothing is asked.
[[nodiscard]] ONDRIX_SHARE_KIT_EXPORT bool warnUserAboutLargeAttachmentsIfNeeded(const QString &forFileAtPath);
[[nodiscard]] ONDRIX_SHARE_KIT_EXPORT bool warnUserAboutTooManyAttachments(std::optional<int> count);

/// The controller of one share request: opens the library, decodes the
/// shared items, shows the chosen note in the editors, inserts the items,
/// saves the note into its project's store, hands the change over to the
/// main application and completes the request.
///
/// Everything here runs on the main thread (the main dispatch queue); the
/// background start-up work only hops back to it, so no member is touched
/// from two threads. The one thing done elsewhere is writing a saved note's
/// records (`ShareNoteWrite`), which owns what it writes and reports back
/// through the main queue.
class ONDRIX_SHARE_KIT_EXPORT ShareViewController : public SectionTextViewControllerDelegate,
                            public TitleTextViewControllerDelegate,
                            public std::enable_shared_from_this<ShareViewController> {
public:
    enum class State { unedited, saved, dirty };
    /// What a save did: wrote the note, found nothing to write, failed (and
    /// wrote nothing the user can rely on), or was cancelled (and wrote nothing).
    enum class SaveOutcome { saved, unchanged, failed, cancelled };

    struct Parts {
        std::shared_ptr<platform::ExtensionContext> extensionContext;
        std::shared_ptr<ShareViewPort> port;
        std::shared_ptr<AlertPresenter> alerts;
        std::shared_ptr<SectionTextViewProtocol> bodyTextView;
        std::shared_ptr<TitleTextViewProtocol> titleTextView;
        /// The body's style sheet; none uses the plain one.
        std::shared_ptr<SectionStyleSheet> styleSheet;
        /// Makes the link-title fetcher; none fetches no titles.
        std::function<std::unique_ptr<LinkMetadataFetcher>()> makeLinkMetadataFetcher;
        /// Opens the destination chooser.
        std::function<void()> showDestinationMenu;
        /// Where the library lives: the extension's standard roots unless set.
        RootsConfiguration roots = RootsConfiguration::extension();
    };

    /// Makes the controller and runs its set-up; it becomes the current one.
    [[nodiscard]] static std::shared_ptr<ShareViewController> create(Parts parts);
    ~ShareViewController() override;
    ShareViewController(const ShareViewController &) = delete;
    ShareViewController &operator=(const ShareViewController &) = delete;

    // Life cycle.
    void viewDidLoad();
    void viewWillAppear() {}
    void viewDidAppear();
    /// The window's first frame is on the screen: the note the last run
    /// ended on is read now, away from the main thread, and fills the window
    /// once it is read, so however long that note is, the window appears as
    /// fast as an empty one and answers meanwhile.
    void viewDidShowFirstFrame();
    /// Takes the current theme's look (also after every theme change).
    void updateAppearance();
    /// Tears the library down (the controller's end); also run by the destructor.
    void tearDown();

    // State.
    [[nodiscard]] State state() const { return m_state; }
    void setState(State state);
    [[nodiscard]] const std::optional<Destination> &currentDestination() const { return m_currentDestination; }
    [[nodiscard]] QList<Destination> previousDestinations() const;
    [[nodiscard]] bool hasInsertedContent() const { return m_hasInsertedContent; }
    /// True while the note the window reopens is still being read: the
    /// body is not editable yet, an Insert or Done waits for the note, and a
    /// note chosen meanwhile replaces it.
    [[nodiscard]] bool isReadingNote() const { return m_runningRead != nullptr; }
    /// True from the start of that read until the note read is shown and
    /// takes edits.
    [[nodiscard]] bool isLoadingNote() const { return m_runningRead != nullptr || m_noteLoadingShown; }
    /// True while an Insert pressed before any note was chosen waits for
    /// one: the chosen note then receives the shared items.
    [[nodiscard]] bool insertWaitsForDestination() const { return m_insertWaitsForDestination; }
    /// False when the request ends without storing what the person inserted
    /// (or asked to insert), or after a save that failed: the program then
    /// ends with a failure status.
    [[nodiscard]] bool sharedContentIsStored() const;
    [[nodiscard]] int activeDecodingSessions() const { return m_activeDecodingSessions; }
    [[nodiscard]] const QList<DecodedItem> &decodedItems() const { return m_decodedItems; }
    [[nodiscard]] const SharedItemsStatus &sharedItemsStatus() const { return m_sharedItemsStatus; }
    [[nodiscard]] std::shared_ptr<StoreManager> storeManager() const;
    [[nodiscard]] const std::shared_ptr<SectionTextViewController> &textViewController() const { return m_textViewController; }
    [[nodiscard]] const std::shared_ptr<TitleTextViewController> &titleTextViewController() const {
        return m_titleTextViewController;
    }
    [[nodiscard]] const std::shared_ptr<ShareViewPort> &port() const { return m_parts.port; }

    // Destinations.
    /// Binds the note to the editors and shows it; records it among the
    /// previous destinations.
    void showDestination(const Document &document, const Section &section);
    /// Asks to save first while the note has unsaved edits.
    void changeDestination(const Destination &to);
    /// Opens the destination chooser (the header, Option-Space, Control-1).
    void showDestinationMenu();

    // Shared items.
    /// Reads the input items and starts decoding them.
    void processSharedItems();
    void decodingDidFinish();
    void filteredDecodedItems();
    void fetchLinkMetadata(const QUrl &url);
    void updateSharedItemsSummary();
    void showSharedItemsStatus(const SharedItemsStatus &status);
    [[nodiscard]] bool decodedItemsHaveSameCategory() const;
    /// What one share may bring in: attachments over all items, and bytes of
    /// files, pictures and texts together. Past either nothing of the share
    /// is taken, and the user is told why.
    static constexpr qsizetype maximumSharedAttachmentCount = 1000;
    static constexpr qint64 maximumSharedTotalSize = 4LL * 1024 * 1024 * 1024;

    /// Inserts the decoded items at the caret; the second time it acts as
    /// Done. Shared files and pictures are copied into the store away from
    /// the main thread, with the progress shown; the text goes in once they
    /// are stored, and Cancel stops the copy.
    void insertSharedItems();
    /// Whether Insert can run now: not while items are still being decoded.
    [[nodiscard]] bool canInsertSharedItems() const;
    /// The shared content for a template's placeholder, once.
    [[nodiscard]] std::optional<platform::AttributedString> sharedContentForTemplate(Store &store);
    /// Asks before a file above the editor's large-attachment size is
    /// attached (the same rule as the editor's own drops and pastes).
    [[nodiscard]] bool runLargeAttachmentWarning(const QString &forFileAtPath);
    [[nodiscard]] bool runTooManyAttachmentsWarning(std::optional<int> count);

    // Saving and finishing.
    /// Saves the shown note into the document's store, writing on the calling thread.
    SaveOutcome save(const Document &document);
    /// Saves the shown note with its records written away from the main
    /// thread while the window shows the progress; `then` runs on the main
    /// thread afterwards (not after a cancel). Nothing happens while a save runs.
    void saveInBackground(std::function<void(SaveOutcome)> then);
    /// Whether a save started by `saveInBackground` is still writing.
    [[nodiscard]] bool isSaving() const { return m_runningSave != nullptr; }
    /// Whether Insert is still copying shared files into the store or
    /// putting a long text into the body.
    [[nodiscard]] bool isInserting() const { return m_runningInsert != nullptr || m_slicedInsertion != nullptr; }
    /// Saves in the background and completes the request once saved.
    void done();
    /// Ends the request without saving; a save under way stops first and
    /// leaves nothing of itself behind.
    void cancel();
    /// Asks whether to save the unsaved edits, keep editing or discard them;
    /// `then` runs on the main thread once they are saved (in the background,
    /// as Done saves) or discarded, never after Cancel or a failed save.
    void askToSaveEdits(const std::function<void()> &then);
    void markStoreAsAltered(const Store &store);
    /// The destination chooser made this note (stored at once): unless the
    /// person saves it, it is removed from its store again when the window
    /// shows another note or the request ends.
    void destinationWasMade(const Destination &destination);
    static void addToRecentlyEditedSections(const Section &section);
    void showAlert(const QString &message, const QString &information);

    // Header controls.
    void updateHeaderButtons();
    void clickedDotButton();
    void toggleUpcomingStatus();
    /// Tab that reached the controller: the title takes the focus.
    void insertTab();
    /// The controller's own key equivalents; true when handled.
    bool performKeyEquivalent(Qt::KeyboardModifiers modifiers, const QString &character);

    // Editor callbacks.
    void sectionTextViewControllerDidChangeText(SectionTextViewController &controller) override;
    void titleTextDidChange(bool relayout) override;
    void titleDidEndEditing(bool usingReturn) override;

    /// The preference keys of the extension.
    [[nodiscard]] static QString previousDestinationsKey() { return QStringLiteral("previousDestinations"); }
    [[nodiscard]] static QString exitedNormallyLastRunKey() { return QStringLiteral("exitedNormallyLastRun"); }
    [[nodiscard]] static QString recentlyEditedSectionsKey() { return QStringLiteral("recentlyEditedSections"); }
    [[nodiscard]] static QString madeLocalChangeNotificationName() {
        return QStringLiteral("OndrixExtensionMadeLocalChange");
    }

private:
    explicit ShareViewController(Parts parts);
    void setup();
    /// Runs `step` on the main queue after the current work, unless the
    /// controller is gone or torn down by then.
    static void laterOnMain(const std::weak_ptr<ShareViewController> &controller,
                            std::function<void(ShareViewController &)> step);
    /// A worker's progress callback: it shows `percent()` in the window's
    /// progress bar while `isCurrent` still holds on the main thread, hopping
    /// to the main queue only when the whole percent changes (at most a
    /// hundred times).
    std::function<void()> progressReporter(std::function<int()> percent,
                                           std::function<bool(const ShareViewController &)> isCurrent);
    bool setupLibraryManager();
    /// Looks up the note the last proper run ended on; it is shown once the
    /// window is on the screen (`viewDidShowFirstFrame`).
    void findPreviousDestination();
    void showPreviousDestination();
    /// Reads the remembered note on a worker thread and shows it once read.
    void readPreviousDestinationInBackground();
    void previousDestinationWasRead(const std::shared_ptr<ShareNoteRead> &read);
    /// The step after: the caret at the note's end, the editors taking input.
    void previousDestinationWasShown();
    /// Drops the read under way, waiting for its thread to leave the store
    /// when `wait`; whether one ran. Its result is never shown.
    bool stopRunningRead(bool wait);
    /// The window takes input in its editors again, with the keys typed
    /// while the note was read.
    void endNoteLoading();
    /// Shows a note read with its paragraphs in the editors; `isNew` when
    /// its store does not hold it yet.
    void bindDestination(const Document &document, const Section &bound, bool isNew);
    void rememberCurrentDestination();
    void startLibraryFailedPath();
    /// Removes the shared files of this session that no saved note refers to.
    void discardUnsavedSharedFiles();
    void updateSharingOverlay();
    void itemDecoderDidFinish(qsizetype inputIndex, DecodedItem item, const QList<DecodedNSItemPtr> &results);
    void rebuildDecodedItems();
    /// Takes nothing of the share and tells the user why.
    void refuseShare(const QString &information);
    [[nodiscard]] platform::AttributedString composeSharedContent(Store &store) const;
    /// Composes the items on a worker thread, then inserts them.
    void insertInBackground(const std::shared_ptr<Store> &store);
    /// Puts composed shared content in at the caret: a long text a slice
    /// at a time, with the progress shown.
    void insertComposedContent(const platform::AttributedString &content);
    /// One Insert of composed content: what goes in, how far it is, and
    /// what it does once all is in.
    struct SlicedInsertion {
        platform::AttributedString content;
        qsizetype inserted = 0;
        qsizetype sliceLength = 16 * 1024;
        platform::Range selection;
        qsizetype textLength = 0;
        bool continuesCheckedItem = false;
    };
    /// Texts up to this many characters (a few thousand paragraphs, a
    /// fraction of a second) go in at once; longer ones in slices that take
    /// about `slicedInsertionTurnMilliseconds` each.
    static constexpr qsizetype slicedInsertionThreshold = 256 * 1024;
    static constexpr qsizetype slicedInsertionMinimumSlice = 1024;
    static constexpr qsizetype slicedInsertionMaximumSlice = 64 * 1024;
    static constexpr qint64 slicedInsertionTurnMilliseconds = 40;
    void insertNextSlice(const std::shared_ptr<SlicedInsertion> &slicing);
    void finishInsertion(const SlicedInsertion &slicing);
    /// Stops a sliced Insert where it is; whether one ran.
    bool stopSlicedInsertion();
    /// Cancels the background Insert and waits for it to end; whether one ran.
    bool stopRunningInsert();
    [[nodiscard]] std::shared_ptr<Store> openStore(const QString &identifier, const char *function) const;
    void warnSaveFailed();
    /// The first step of a save, on the main thread: the note's records as
    /// the editors hold them now. None when nothing is to be written, with
    /// `outcome` saying why.
    [[nodiscard]] std::shared_ptr<ShareNoteWrite> prepareSave(const Document &document, SaveOutcome &outcome);
    /// The last step, on the main thread, once the write has run: the
    /// hand-over of a written note.
    SaveOutcome finishSave(const ShareNoteWrite &write);
    /// Cancels the background save and waits for it to end; whether one ran.
    bool stopRunningSave();
    [[nodiscard]] bool titleDiffersFromNote() const;
    /// The controller of the note shown in the editors; none before one is shown.
    [[nodiscard]] std::shared_ptr<SectionController> shownSectionController() const;

    Parts m_parts;
    std::shared_ptr<SectionTextViewController> m_textViewController;
    /// The editor's rendered artwork, and its attachment pictures (kept in
    /// the library's cached-attachments folder when the library started).
    std::shared_ptr<ScreenSectionStyleSheet::ImageCache> m_imageCache;
    std::shared_ptr<ScreenSectionStyleSheet::ImageCache> m_attachmentImageCache;
    std::shared_ptr<TitleTextViewController> m_titleTextViewController;
    State m_state = State::unedited;
    std::optional<Destination> m_currentDestination;
    /// Whether the note the last run ended on is to be reopened once the
    /// window's first frame is shown, and that note once looked up.
    bool m_reopensPreviousDestination = false;
    std::optional<Destination> m_previousDestination;
    bool m_currentNoteIsNew = false;
    /// The read of the reopened note while it runs, whether the window
    /// shows that it waits for it, and whether Done was pressed meanwhile
    /// (it runs once the note is shown and a waiting Insert went in).
    std::shared_ptr<ShareNoteRead> m_runningRead;
    bool m_noteLoadingShown = false;
    bool m_doneWaitsForNote = false;
    /// The store and note identifiers of a note made here and not saved yet.
    std::optional<std::pair<QString, QString>> m_unsavedMadeNote;
    /// Removes that note from its store (marked deleted, with its paragraphs).
    void removeUnsavedMadeNote();
    /// The body as the shown note filled it: while nothing is edited, a
    /// report of changed text that leaves it so (the editor re-renders the
    /// note when the caret jumps) is no edit.
    std::optional<platform::AttributedString> m_shownBodyText;
    bool m_hasInsertedContent = false;
    bool m_insertWaitsForDestination = false;
    bool m_lastSaveFailed = false;
    bool m_overlayShown = false;
    bool m_libraryFailed = false;
    int m_activeDecodingSessions = 0;
    QList<std::shared_ptr<NSExtensionItemDecoder>> m_decodingSessions;
    /// Decoded items by input position, so they stay in input order whatever
    /// order their decoders finish in.
    QList<std::optional<DecodedItem>> m_decodedByInput;
    QList<DecodedItem> m_decodedItems;
    SharedItemsStatus m_sharedItemsStatus;
    std::unique_ptr<LinkMetadataFetcher> m_linkMetadataProvider;
    /// The shared files this session put into stores, until a saved note
    /// refers to them; the rest go when the session ends.
    std::unique_ptr<SharedBlobJournal> m_blobJournal;
    /// The save being written in the background.
    std::shared_ptr<ShareNoteWrite> m_runningSave;
    /// The Insert copying shared files in the background.
    std::shared_ptr<SharedItemsInsertion> m_runningInsert;
    /// The long text going into the body a slice at a time.
    std::shared_ptr<SlicedInsertion> m_slicedInsertion;
    bool m_tornDown = false;
    QMetaObject::Connection m_themeSubscription;
};

} // namespace ondrix
