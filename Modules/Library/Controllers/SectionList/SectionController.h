#pragma once
#include "OndrixLibraryExport.h"
#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>
#include "Controllers/SectionList/SectionCirculation.h"
#include "Controllers/SectionList/SectionControllerDatabase.h"
#include "Platform/Core/Range.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "Platform/Notifications/Notification.h"
#include "Editing/SectionTextViewEditorController.h"

namespace orvex {
class DayRange;
}

namespace ondrix {

class Paragraph;
class Section;
class SectionFork;
class SectionListItemProtocol;
class SectionTextViewEditor;
class SectionTransformer;
class Store;
class StoreManager;
class TransformContext;

/// Binds one note to the editor that shows it: owns the note's copies while
/// it is edited, records every change in its circulation, exchanges text
/// with the editor and brings edits into the UI database.
///
/// The store-only controller (`withSection`) is given the note and writes
/// nothing; its owner takes `viewSection()` and saves it. The
/// database-backed one loads its note lazily, merges with other savers'
/// changes and saves through the database. Main thread only; always held by
/// a shared pointer.
class ONDRIX_LIBRARY_EXPORT SectionController : public SectionTextViewEditorController,
                          public std::enable_shared_from_this<SectionController> {
public:
    using Stage = SectionCirculation::Stage;
    using Mutation = SectionCirculation::Mutation;

    /// The store-only controller. A note without a store identifier is a
    /// caller's error (`std::invalid_argument`): saving it would go nowhere.
    [[nodiscard]] static std::shared_ptr<SectionController> withSection(const Section &section,
                                                                      std::shared_ptr<StoreManager> storeManager);
    /// The database-backed controller; observes the database's will-save
    /// notification until it goes away.
    [[nodiscard]] static std::shared_ptr<SectionController>
    withSectionIdentifier(const QString &sectionIdentifier, const QString &storeIdentifier,
                          std::shared_ptr<SectionControllerDatabase> database);
    [[nodiscard]] static std::shared_ptr<SectionController> copying(const SectionController &other);
    SectionController(const SectionController &) = delete;
    SectionController &operator=(const SectionController &) = delete;
    ~SectionController() override;

    [[nodiscard]] std::shared_ptr<SectionTextViewEditor> sectionTextViewEditor() const {
        return m_sectionTextViewEditor.lock();
    }
    void setSectionTextViewEditor(std::weak_ptr<SectionTextViewEditor> editor) override {
        m_sectionTextViewEditor = std::move(editor);
    }
    [[nodiscard]] const QString &sectionIdentifier() const { return m_sectionIdentifier; }
    [[nodiscard]] const QString &storeIdentifier() const { return m_storeIdentifier; }
    [[nodiscard]] const std::shared_ptr<StoreManager> &storeManager() const { return m_storeManager; }
    [[nodiscard]] const std::shared_ptr<SectionControllerDatabase> &database() const { return m_database; }

    [[nodiscard]] std::shared_ptr<SectionListItemProtocol> sectionListItem() const { return m_sectionListItem.lock(); }
    void setSectionListItem(const std::shared_ptr<SectionListItemProtocol> &item);

    // Reading the note.
    [[nodiscard]] std::optional<Section> viewSection();
    bool loadIfNeeded();
    [[nodiscard]] std::optional<Section> ancestorSection() const;
    [[nodiscard]] QString sectionTitle();
    void setSectionTitle(const QString &title);
    [[nodiscard]] QString sectionRelativeDateString();
    [[nodiscard]] QString sectionAbsoluteDateString();
    [[nodiscard]] QString sectionCompactDateString();
    [[nodiscard]] QString sectionFullDateString();
    [[nodiscard]] std::optional<QString> sectionEventIdentifier();
    /// The note's days in the current time zone; none without a start date.
    [[nodiscard]] std::optional<orvex::DayRange> sectionDayRange();
    bool adaptToViewSectionCollapsedState();
    void depopulateTextView() { m_textViewIsPopulated = false; }

    // Changing the note from outside the text.
    void updateEditedDate() override;
    void updateViewSection(const std::function<void(Section &)> &in);

    // Recording changes.
    void registerChangeMadeInView();
    void setRequiresFullTextStorageReload();
    [[nodiscard]] bool hasUncommittedChanges() const;
    [[nodiscard]] bool hasUnsavedChanges() const;
    [[nodiscard]] QSet<QString> changedParagraphIdentifiers() const;
    [[nodiscard]] const SectionCirculation &sectionCirculation() const { return m_sectionCirculation; }
    [[nodiscard]] std::shared_ptr<const SectionFork> sectionFork() const { return m_sectionFork; }

    void clearSections();

    [[nodiscard]] bool refreshingTextView() const override { return m_refreshingTextView; }
    [[nodiscard]] bool populatingTextView() const override { return m_populatingTextView; }
    [[nodiscard]] bool textViewIsPopulated() const override { return m_textViewIsPopulated; }
    void setTextViewIsPopulated(bool populated) { m_textViewIsPopulated = populated; }
    [[nodiscard]] bool repairMissingInlineStyleAttributes() const { return m_repairMissingInlineStyleAttributes; }
    void setRepairMissingInlineStyleAttributes(bool repair) { m_repairMissingInlineStyleAttributes = repair; }
    [[nodiscard]] bool refreshesAreDisabled() const override { return m_activeRefreshDisableCount > 0; }
    void disableRefreshes(const std::function<void()> &whileExecuting) override;

    // Text exchange.
    void populateTextViewWithViewSection(SectionTransformer *with = nullptr);
    void extractViewSectionFromTextView(SectionTransformer *with = nullptr);
    /// Whether the note as last read from the text view is still what the
    /// view holds: shown since that read, with nothing edited or changed in
    /// the view after it. Reading the view back then changes nothing.
    [[nodiscard]] bool viewSectionIsCurrent() const;
    [[nodiscard]] QList<Paragraph> paragraphs(platform::Range in);
    [[nodiscard]] QList<Paragraph> selectedParagraphs();
    [[nodiscard]] std::optional<Section> sectionRepresenting(platform::Range range,
                                                             const std::function<bool(const Paragraph &)> &filter = {});
    [[nodiscard]] std::optional<Section> sectionRepresentingTextSelection(
        const std::function<bool(const Paragraph &)> &filter = {});
    [[nodiscard]] std::optional<QVariantMap> propertyDictionary(platform::Range representingSectionTextInRange);
    [[nodiscard]] std::optional<QVariantMap> propertyDictionaryRepresentingTextSelection();
    [[nodiscard]] std::optional<Paragraph> paragraphInFocus();
    /// Puts a copy of the note's paragraphs, under new identifiers and with
    /// its blobs copied into this note's store, in place of the selection.
    void replaceSelection(const Section &withParagraphsFrom);
    void replaceSelection(const QVariantMap &withSectionPropertyDictionary);
    void removeInsertionPointPlaceholderFromViewSection(const QSet<QString> &inParagraphsWithIdentifiers) override;

    // Refresh and saving.
    void refreshTextView(const std::shared_ptr<TransformContext> &with) override;
    /// Asks the text view to show its reminder editor at every token of a
    /// reminder read from typed text that has no calendar yet.
    void checkForUnscheduledReminders(const TransformContext &from);
    [[nodiscard]] bool willTextChangeOnRefresh(platform::Range in) override;
    void merge(bool assumingStoreSectionHasChanged);
    bool updateDatabaseIfNeeded();
    bool saveIfNeeded(const SectionControllerDatabase::SaveContext &with);
    void databaseWillSave(const platform::Notification &notification);

    // Blobs of the note's store.
    [[nodiscard]] std::optional<QUrl> fileURL(const QString &forBlobIdentifiedBy) const;
    [[nodiscard]] std::shared_ptr<Store> storeForBlobImport() const;

    /// The log channel of the controller's own messages, "sectionController".
    [[nodiscard]] static const orvex::Logger::Channel &logChannel();

private:
    SectionController(QString sectionIdentifier, QString storeIdentifier, std::shared_ptr<StoreManager> storeManager,
                      std::shared_ptr<SectionControllerDatabase> database);
    void observeDatabase();
    [[nodiscard]] bool hasChangesOn(const QSet<SectionCirculation::Pathway> &pathways) const;
    void load(const Section &section);
    void loadFromDatabaseIfNeeded();
    void setViewSection(const Section &section);
    void registerParagraphEditsMadeInView();
    [[nodiscard]] std::unique_ptr<SectionTransformer> makeTransformer() const;
    [[nodiscard]] SectionTextViewEditor *requireEditorTextViewed() const;

    std::weak_ptr<SectionTextViewEditor> m_sectionTextViewEditor;
    std::shared_ptr<SectionFork> m_sectionFork;
    QString m_sectionIdentifier;
    QString m_storeIdentifier;
    std::shared_ptr<StoreManager> m_storeManager;
    std::shared_ptr<SectionControllerDatabase> m_database;
    std::weak_ptr<SectionListItemProtocol> m_sectionListItem;
    SectionCirculation m_sectionCirculation;
    bool m_refreshingTextView = false;
    bool m_populatingTextView = false;
    int m_activeRefreshDisableCount = 0;
    bool m_textViewHasBeenPopulatedSinceLastExtraction = false;
    bool m_textViewIsPopulated = false;
    /// A change made in the view was registered since the last read-back.
    bool m_viewChangedSinceExtraction = false;
    /// The length of the view's text when it was last shown.
    qsizetype m_populatedTextLength = -1;
    /// The note's paragraphs as the view last showed them, and as the last
    /// read-back made them: while the note still holds these very lists,
    /// nothing else changed it, and only what changed in the view since it
    /// was shown needs to be read back and shown again.
    std::shared_ptr<const QList<Paragraph>> m_shownParagraphs;
    std::shared_ptr<const QList<Paragraph>> m_readParagraphs;
    /// The paragraphs of the note that may carry selection marks from the
    /// view: those the last read-back reported; none while unknown.
    std::optional<QSet<QString>> m_possiblyMarkedParagraphs;
    bool m_repairMissingInlineStyleAttributes = false;
    platform::NotificationToken m_databaseObserver;
};

/// The commit a note-list item runs: extract, merge, then update or save.
ONDRIX_LIBRARY_EXPORT void merge(SectionListItemProtocol &item, bool save, bool assumingStoreSectionHasChanged,
           const SectionControllerDatabase::SaveContext &with, bool reloadAfterMerge);

} // namespace ondrix
