/*
 * Holds one note while it is edited and marks what has changed between its copies. The note lives
 * in a fork of common ancestor, own copy and counterpart; readers go through viewSection(), which
 * loads it from the database on first need and prefers the own copy. updateViewSection() and
 * setSectionTitle() replace the own copy, then mark controllerCurrent → controllerBase, while
 * edits in the view are marked on view → controllerCurrent. Whether anything is uncommitted or
 * unsaved is read from these marks. Controllers come from the static factories, because observing
 * and binding need an owning shared pointer.
 */
#include "Controllers/SectionList/SectionController.h"
#include <algorithm>
#include <limits>
#include "Controllers/SectionList/SectionControllerError.h"
#include "Controllers/SectionList/SectionFork.h"
#include "Controllers/SectionList/SectionListItemProtocol.h"
#include "LibraryManager/Components/BucketManager/Store.h"
#include "LibraryManager/Components/BucketManager/StoreManager.h"
#include "Models/DocumentParts.h"
#include "Models/InlineMetadata.h"
#include "Models/Reidentifiable.h"
#include "Models/Section.h"
#include "Models/SectionDateTexts.h"
#include "OrvexFoundation/Core/FatalError.h"
#include "OrvexFoundation/Dates/DayRange.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "OrvexFoundation/Merging/ListMerge.h"
#include "Platform/Notifications/NotificationCenter.h"
#include "Platform/Text/StringUtilities.h"
#include "Platform/Values/AttributedString.h"
#include "Editing/EditedTextStorage.h"
#include "Editing/SectionTextViewEditor.h"
#include "Editing/SectionTextViewProtocol.h"
#include "TextTransformation/Sections/SectionTransformer.h"
#include "TextTransformation/Sections/SectionViewText.h"
#include "TextTransformation/Transformers/TransformContext.h"

namespace ondrix {

// The level is pasted in as a bare enumerator name: verbose becomes Level::verbose.
#define CONTROLLER_LOG(level, ...) ORVEX_LOG_AT(::orvex::Logger::Level::level, SectionController::logChannel(), __VA_ARGS__)

const orvex::Logger::Channel &SectionController::logChannel() {
    // Built on the first call, so logging does not depend on the initialization order of other
    // statics, and the returned reference stays valid.
    static const orvex::Logger::Channel channel(QStringLiteral("sectionController"));
    return channel;
}

SectionController::SectionController(QString sectionIdentifier, QString storeIdentifier,
                                     std::shared_ptr<StoreManager> storeManager,
                                     std::shared_ptr<SectionControllerDatabase> database)
    : m_sectionIdentifier(std::move(sectionIdentifier)), m_storeIdentifier(std::move(storeIdentifier)),
      m_storeManager(std::move(storeManager)), m_database(std::move(database)) {}

SectionController::~SectionController() {
    // A controller without a database never calls observeDatabase(), so it has no registration to
    // take back.
    if (m_databaseObserver.isValid())
        platform::NotificationCenter::defaultCenter().removeObserver(m_databaseObserver);
}

std::shared_ptr<SectionController> SectionController::withSection(const Section &section,
                                                                  std::shared_ptr<StoreManager> storeManager) {
    const auto storeIdentifier = section.storeIdentifier();
    if (!storeIdentifier || storeIdentifier->isEmpty())
        throw SectionControllerError(SectionControllerError::Case::missingStoreIdentifier, section.identifier());
    // The constructor is private, so std::make_shared could not reach it.
    std::shared_ptr<SectionController> controller(
        new SectionController(section.identifier(), *storeIdentifier, std::move(storeManager), nullptr));
    controller->load(section);
    return controller;
}

std::shared_ptr<SectionController>
SectionController::withSectionIdentifier(const QString &sectionIdentifier, const QString &storeIdentifier,
                                         std::shared_ptr<SectionControllerDatabase> database) {
    // Taken before the database pointer is moved into the constructor below.
    auto storeManager = database->storeManager();
    if (!storeManager)
        orvex::fatalError(QStringLiteral("The library of the UI database has no store manager"));
    std::shared_ptr<SectionController> controller(
        new SectionController(sectionIdentifier, storeIdentifier, std::move(storeManager), std::move(database)));
    // Runs after the shared pointer exists: inside the constructor weak_from_this() would be empty
    // and the observer could never lock it. The note itself is not read yet; the first
    // viewSection() does that.
    controller->observeDatabase();
    return controller;
}

// Carries over the marks and the fork, but not the list item, the editor or the flags about the
// populated view; the copy starts unbound.
std::shared_ptr<SectionController> SectionController::copying(const SectionController &other) {
    std::shared_ptr<SectionController> controller(new SectionController(
        other.m_sectionIdentifier, other.m_storeIdentifier, other.m_storeManager, other.m_database));
    controller->m_sectionCirculation = SectionCirculation::copying(other.m_sectionCirculation);
    if (other.m_sectionFork) {
        // A fork of its own, so that edits in one controller do not reach the other. It is built
        // here rather than through load(), which resets the marks when there is no fork yet and
        // would lose those just copied.
        auto fork = std::make_shared<SectionFork>(other.m_sectionFork->commonAncestor());
        fork->setOwn(other.m_sectionFork->own());
        fork->setCounterpart(other.m_sectionFork->counterpart());
        controller->m_sectionFork = fork;
    }
    if (controller->m_database)
        controller->observeDatabase();
    return controller;
}

void SectionController::observeDatabase() {
    // A weak pointer, so the registration does not keep the controller alive; a strong one would
    // keep the destructor, which removes the observer, from running.
    std::weak_ptr<SectionController> weakSelf = weak_from_this();
    m_databaseObserver = platform::NotificationCenter::defaultCenter().addObserver(
        SectionControllerDatabase::willSaveNotificationName(), nullptr, [weakSelf](const platform::Notification &note) {
            if (auto self = weakSelf.lock())
                self->databaseWillSave(note);
        });
}

void SectionController::setSectionListItem(const std::shared_ptr<SectionListItemProtocol> &item) {
    const auto previous = m_sectionListItem.lock();
    m_sectionListItem = item;
    if (item) {
        const auto editor = item->sectionTextViewEditor();
        m_sectionTextViewEditor = editor;
        if (!editor)
            orvex::fatalError(QStringLiteral("A section list item was bound without an editor"));
        editor->setSectionController(shared_from_this());
        // Another item, or one bound after the previous has gone, has not shown this note, so its
        // whole text is asked for. Binding the same item again adds no mark and avoids a full
        // reload.
        if (!previous || previous != item)
            m_sectionCirculation.mutate(Mutation::allChanged(), Stage::controllerCurrent, Stage::view);
    } else {
        // The editor may already be gone, as it is held weakly; if it is still there, it must let
        // go of this controller before the reference is dropped.
        if (const auto editor = m_sectionTextViewEditor.lock())
            editor->setSectionController(nullptr);
        m_sectionTextViewEditor.reset();
    }
}

// MARK: Reading the note

void SectionController::loadFromDatabaseIfNeeded() {
    // A fork already held is never replaced here, so edits in its own copy survive repeated reads.
    if (m_sectionFork || !m_database)
        return;
    const auto found = m_database->sections({m_sectionIdentifier}, DocumentParts::forSections);
    const auto it = found.constFind(m_sectionIdentifier);
    // When the database does not have the note the fork stays empty, and the next read asks again.
    if (it != found.cend())
        load(*it);
}

std::optional<Section> SectionController::viewSection() {
    loadFromDatabaseIfNeeded();
    if (!m_sectionFork)
        return std::nullopt;
    return m_sectionFork->own() ? *m_sectionFork->own() : m_sectionFork->commonAncestor();
}

// Records no mark, unlike updateViewSection(), so the caller has to record what changed. Without a
// loadable note the section is dropped.
void SectionController::setViewSection(const Section &section) {
    loadFromDatabaseIfNeeded();
    if (m_sectionFork)
        m_sectionFork->setOwn(section);
}

bool SectionController::loadIfNeeded() {
    loadFromDatabaseIfNeeded();
    return m_sectionFork != nullptr;
}

// Does not load: before the first read there is no ancestor to return.
std::optional<Section> SectionController::ancestorSection() const {
    if (!m_sectionFork)
        return std::nullopt;
    return m_sectionFork->commonAncestor();
}

QString SectionController::sectionTitle() {
    const auto section = viewSection();
    return section ? section->title() : QString();
}

void SectionController::setSectionTitle(const QString &title) {
    const auto section = viewSection();
    // An equal title returns early, leaving the edited date and the marks untouched. Past this
    // point a note was found, so the fork exists and can be dereferenced below.
    if ((section ? section->title() : QString()) == title || !section)
        return;
    Section changed = *section;
    changed.setTitle(title.isEmpty() ? Section::defaultTitle() : title);
    changed.setEditedDate(platform::Date::now());
    m_sectionFork->setOwn(changed);
    m_sectionCirculation.mutate(Mutation::propertyChanged(), Stage::controllerCurrent, Stage::controllerBase);
}

namespace {

/// What a reader of the shown note gets, or `otherwise` without a note.
template <typename Result>
Result ofNote(const std::optional<Section> &section, Result (*read)(const Section &), Result otherwise = {}) {
    // The reader runs only with a note; otherwise the default is a value-initialized Result, an
    // empty string for the date texts.
    return section ? read(*section) : otherwise;
}

} // namespace

QString SectionController::sectionRelativeDateString() {
    return ofNote<QString>(viewSection(), relativeDateString);
}

QString SectionController::sectionAbsoluteDateString() {
    return ofNote<QString>(viewSection(), absoluteDateString);
}

QString SectionController::sectionCompactDateString() {
    return ofNote<QString>(viewSection(), compactDateString);
}

QString SectionController::sectionFullDateString() {
    return ofNote<QString>(viewSection(), fullDateString);
}

std::optional<QString> SectionController::sectionEventIdentifier() {
    const auto section = viewSection();
    return section ? section->eventIdentifier() : std::nullopt;
}

std::optional<orvex::DayRange> SectionController::sectionDayRange() {
    const auto section = viewSection();
    return section ? section->dayRangeInCurrentTimeZone() : std::nullopt;
}

// True only for a collapsed note. A missing or collapsed note also clears the populated flag,
// while an expanded one leaves the flag as it was.
bool SectionController::adaptToViewSectionCollapsedState() {
    const auto section = viewSection();
    if (!section) {
        m_textViewIsPopulated = false;
        return false;
    }
    if (section->isCollapsed()) {
        m_textViewIsPopulated = false;
        return true;
    }
    return false;
}

// MARK: Changing and recording

void SectionController::updateEditedDate() {
    updateViewSection([](Section &section) { section.setEditedDate(platform::Date::now()); });
}

void SectionController::updateViewSection(const std::function<void(Section &)> &in) {
    auto section = viewSection();
    if (!section)
        return;
    // The callback works on a copy, which then replaces the own copy whole. It must not clear the
    // controller's note, since the fork is used right after, and a change it makes through the
    // controller itself would be overwritten. The mark is set even if the callback changed
    // nothing.
    in(*section);
    m_sectionFork->setOwn(*section);
    m_sectionCirculation.mutate(Mutation::propertyChanged(), Stage::controllerCurrent, Stage::controllerBase);
}

void SectionController::registerChangeMadeInView() {
    m_sectionCirculation.mutate(Mutation::propertyChanged(), Stage::view, Stage::controllerCurrent);
    // Kept beside the mark to tell that the view was edited after the last read-back.
    m_viewChangedSinceExtraction = true;
}

void SectionController::setRequiresFullTextStorageReload() {
    // Only records the request; allChanged absorbs whatever mark the pathway already had.
    m_sectionCirculation.mutate(Mutation::allChanged(), Stage::controllerCurrent, Stage::view);
}

bool SectionController::hasChangesOn(const QSet<SectionCirculation::Pathway> &pathways) const {
    const auto changes = m_sectionCirculation.mutationsWithChanges();
    return std::any_of(changes.cbegin(), changes.cend(),
                       [&](const SectionCirculation::PathwayMutation &entry) { return pathways.contains(entry.pathway); });
}

bool SectionController::hasUncommittedChanges() const {
    return hasChangesOn(SectionCirculation::pathwaysWhichMayContainUncommittedChanges());
}

bool SectionController::hasUnsavedChanges() const {
    return hasChangesOn(SectionCirculation::pathwaysWhichMayContainUnsavedChanges());
}

// An allChanged mark names no paragraphs and adds nothing here: with {a, b} on one pathway and
// allChanged on another the result is {a, b}. An empty result therefore does not mean that nothing
// changed.
QSet<QString> SectionController::changedParagraphIdentifiers() const {
    QSet<QString> result;
    for (const auto &entry : m_sectionCirculation.mutationsWithChanges())
        if (const auto identifiers = entry.mutation.changedParagraphIdentifiers())
            result += *identifiers;
    return result;
}

// Drops the own copy with its edits along with the marks. A database-backed controller loads the
// note afresh on the next read; a store-only one has none from then on.
void SectionController::clearSections() {
    CONTROLLER_LOG(verbose, QStringLiteral("Clearing sections"));
    m_sectionFork.reset();
    m_sectionCirculation.reset();
}

void SectionController::load(const Section &section) {
    CONTROLLER_LOG(trace, QStringLiteral("Loading new section fork"));
    // Marks are reset only for a first load. When a fork is being replaced, they describe changes
    // still to be carried on and are kept.
    if (!m_sectionFork)
        m_sectionCirculation.reset();
    m_sectionFork = std::make_shared<SectionFork>(section);
}

void SectionController::disableRefreshes(const std::function<void()> &whileExecuting) {
    // Checked before the increment, because overflowing a signed int is undefined behaviour.
    if (m_activeRefreshDisableCount == std::numeric_limits<int>::max())
        orvex::fatalError(QStringLiteral("Too many nested refresh-disabling scopes"));
    ++m_activeRefreshDisableCount;
    // Restores the count in its destructor, so refreshes come back even if the callback throws.
    // Scopes nest: two of them take the count 0, 1, 2, 1, 0, and refreshes stay disabled until the
    // outermost ends.
    struct Restore {
        int &count;
        ~Restore() { --count; }
    } restore{m_activeRefreshDisableCount};
    whileExecuting();
}

// MARK: Blobs

std::optional<QUrl> SectionController::fileURL(const QString &forBlobIdentifiedBy) const {
    try {
        return m_storeManager->blobURL(m_storeIdentifier, forBlobIdentifiedBy);
    } catch (const std::exception &) {
        // A failed lookup is logged and becomes an empty result, so callers handle a missing URL
        // rather than an exception.
        ORVEX_LOG_ERROR(QStringLiteral("Error getting blobURL for blobIdentifier ") + forBlobIdentifiedBy);
        return std::nullopt;
    }
}

std::shared_ptr<Store> SectionController::storeForBlobImport() const {
    try {
        return m_storeManager->store(m_storeIdentifier, true);
    } catch (const std::exception &error) {
        ORVEX_LOG_ERROR(QStringLiteral("Could not import blob into store ") + m_storeIdentifier + QStringLiteral(": ") +
                        QString::fromUtf8(error.what()));
        // Callers must check for null before importing.
        return nullptr;
    }
}

} // namespace ondrix
