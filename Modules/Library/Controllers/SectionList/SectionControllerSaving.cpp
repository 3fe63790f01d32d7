/*
 * Carries a note's edits from the controller to the disk and takes in changes saved elsewhere.
 * Marks between stages say what still has to travel: merge turns marks on the controller's and the
 * disk's changes into marks towards the view and the database cache, updateDatabaseIfNeeded moves
 * the latter towards the disk, and saveIfNeeded drops them once a save succeeds. Saves made
 * elsewhere arrive through databaseWillSave as disk marks for merge to take in. The free merge
 * function runs the sequence for a list item: read the text view back, merge, save or only update,
 * reload.
 */
#include "Controllers/SectionList/SectionController.h"
#include "Controllers/SectionList/SectionFork.h"
#include "Controllers/SectionList/SectionListItemProtocol.h"
#include "Models/DocumentParts.h"
#include "Models/Section.h"
#include "OrvexFoundation/Core/FatalError.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "OrvexFoundation/Merging/ListMerge.h"
#include "OrvexFoundation/Text/RangeUtilities.h"
#include "Platform/Values/AttributedString.h"
#include "Editing/EditedTextStorage.h"
#include "Editing/SectionTextViewEditor.h"
#include "Editing/SectionTextViewProtocol.h"
#include "TextTransformation/Links/LinkTransformer.h"
#include "Models/InlineMetadata.h"
#include "Models/InlineMetadataText.h"
#include "OrvexFoundation/Core/AttributeCorrespondence.h"
#include "OrvexFoundation/Core/StringAttribute.h"
#include "TextTransformation/Sections/SectionTransformer.h"
#include "TextTransformation/Transformers/TransformContext.h"

namespace ondrix {

namespace {

/// The paragraphs a pathway's mark names; these pathways are never marked
/// as changed throughout.
QSet<QString> namedParagraphs(const std::optional<SectionCirculation::Mutation> &mutation) {
    if (!mutation)
        return {};
    const auto identifiers = mutation->changedParagraphIdentifiers();
    // An absent set stands for the whole note, which a merge by paragraphs cannot use; an absent
    // mark, handled above, means that no paragraph changed.
    if (!identifiers)
        orvex::fatalError(QStringLiteral("A merge pathway is never marked as changed throughout"));
    return *identifiers;
}

} // namespace

SectionControllerDatabase::~SectionControllerDatabase() = default;
SectionListItemProtocol::~SectionListItemProtocol() = default;

QString SectionControllerDatabase::willSaveNotificationName() {
    return QStringLiteral("UIDatabaseWillSaveNotification");
}

QString SectionControllerDatabase::saveInfoKey() {
    return QStringLiteral("UIDatabaseSaveInfoKey");
}

// Merges the view section with the stored one over the fork's common ancestor and replaces the
// fork with the result. Nothing is written here: the outcome is left as marks that
// populateTextViewWithViewSection and updateDatabaseIfNeeded use up later.
void SectionController::merge(bool assumingStoreSectionHasChanged) {
    if (!m_database || !m_sectionFork)
        return;
    ORVEX_LOG_AT(orvex::Logger::Level::trace, SectionController::logChannel(),
                 QStringLiteral("Merging assuming store section changed ") +
                     (assumingStoreSectionHasChanged ? QStringLiteral("true") : QStringLiteral("false")));
    if (assumingStoreSectionHasChanged && !hasUnsavedChanges()) {
        clearSections();
        return;
    }
    SectionFork working(m_sectionFork->commonAncestor());
    working.setOwn(viewSection());
    if (m_sectionCirculation.isMutated(Stage::disk, Stage::controllerBase)) {
        ORVEX_LOG_AT(orvex::Logger::Level::verbose, SectionController::logChannel(),
                     QStringLiteral("Store section has been changed, so will do a 3-way merge"));
        const auto found = m_database->sections({m_sectionIdentifier}, DocumentParts::forSections);
        const auto it = found.constFind(m_sectionIdentifier);
        // The note is gone from the database: the held sections are dropped and the view counts as
        // unpopulated, so the next population marks everything as changed, and an extraction
        // before it ends in a fatal error.
        if (it == found.cend()) {
            clearSections();
            m_textViewIsPopulated = false;
            return;
        }
        working.setCounterpart(*it);
    }
    const QSet<QString> ownSet =
        namedParagraphs(m_sectionCirculation.mutation(Stage::controllerCurrent, Stage::controllerBase));
    const QSet<QString> counterpartSet =
        namedParagraphs(m_sectionCirculation.mutation(Stage::disk, Stage::controllerBase));
    const SectionFork::MergeResult result =
        working.mergedSection(m_database->mergeContext(), orvex::BranchChanges{ownSet, counterpartSet});
    m_sectionFork = result.fork;
    ORVEX_LOG_AT(orvex::Logger::Level::verbose, SectionController::logChannel(), QStringLiteral("Performed merge"));
    // The view and the database need the paragraphs the merge reports as well as the controller's
    // own: with A in ownSet and B reported, the mark names A and B. Without a reported set
    // everything is marked.
    const Mutation mutation = result.ownChangedParagraphs ? Mutation::changed(*result.ownChangedParagraphs + ownSet)
                                                          : Mutation::allChanged();
    m_sectionCirculation.mutate(mutation, Stage::controllerCurrent, Stage::view);
    m_sectionCirculation.mutate(mutation, Stage::controllerBase, Stage::databaseCache);
    // The fork now holds the merged result, so the marks that fed this merge are spent; left in
    // place, they would feed the same changes into the next one.
    m_sectionCirculation.removeMutation(Stage::disk, Stage::controllerBase);
    m_sectionCirculation.removeMutation(Stage::controllerCurrent, Stage::controllerBase);
}

// Hands the fork's common ancestor to the database, so edits marked only between controllerCurrent
// and controllerBase stay out until merge has carried them over. Returns true once the update has
// run, even if the database then reports no changes.
bool SectionController::updateDatabaseIfNeeded() {
    if (!m_database || !m_sectionFork || !m_sectionCirculation.isMutated(Stage::controllerBase, Stage::databaseCache))
        return false;
    ORVEX_LOG_AT(orvex::Logger::Level::trace, SectionController::logChannel(),
                 QStringLiteral("Updating database with section changes"));
    const Section base = m_sectionFork->commonAncestor();
    const Mutation mutation =
        m_sectionCirculation.mutation(Stage::controllerBase, Stage::databaseCache).value_or(Mutation::unchanged());
    ORVEX_LOG_AT(orvex::Logger::Level::verbose, SectionController::logChannel(),
                 QStringLiteral("Mutation that forces updating in database: ") + mutation.description());
    try {
        m_database->update(base, mutation.changedParagraphIdentifiers());
    } catch (const std::exception &error) {
        ORVEX_LOG_ERROR(QStringLiteral("Failed to update section ") + base.description() +
                        QStringLiteral(" due to error: ") + QString::fromUtf8(error.what()));
        // The mark from controllerBase to databaseCache stays, so the next call tries the same
        // update again.
        return false;
    }
    // Without changes in the database there is nothing to save, so this update adds no mark that
    // would make saveIfNeeded save.
    if (m_database->hasChanges()) {
        ORVEX_LOG_AT(orvex::Logger::Level::trace, SectionController::logChannel(),
                     QStringLiteral("Database has changes, so propagating mutations for saving"));
        m_sectionCirculation.mutate(mutation, Stage::databaseCache, Stage::disk);
    } else {
        ORVEX_LOG_AT(orvex::Logger::Level::trace, SectionController::logChannel(),
                     QStringLiteral("Database has no changes, so will not updating mutations for saving"));
    }
    m_sectionCirculation.removeMutation(Stage::controllerBase, Stage::databaseCache);
    return true;
}

// Updates the database first, then saves if anything is marked between databaseCache and disk. The
// update's result is ignored, because an earlier update made without a save may have left such a
// mark. Returns true only when a save ran without an exception.
bool SectionController::saveIfNeeded(const SectionControllerDatabase::SaveContext &with) {
    if (!m_database)
        return false;
    updateDatabaseIfNeeded();
    if (!m_sectionCirculation.isMutated(Stage::databaseCache, Stage::disk))
        return false;
    ORVEX_LOG_AT(orvex::Logger::Level::trace, SectionController::logChannel(), QStringLiteral("Saving section to database"));
    SectionControllerDatabase::SaveContext context = with;
    // databaseWillSave skips saves with this flag, so the controller does not mistake its own save
    // for a change on disk. It is set on a copy, which leaves the caller's context as it was.
    context.flags |= SectionControllerDatabase::ContextFlag::sectionControllerInvolved;
    try {
        m_database->performAndWaitThrowingError([&] { m_database->performSave(context); });
    } catch (const std::exception &error) {
        ORVEX_LOG_ERROR(QStringLiteral("Failed to save section due to error: ") + QString::fromUtf8(error.what()));
        return false;
    }
    m_sectionCirculation.removeMutation(Stage::databaseCache, Stage::disk);
    return true;
}

// Records what a save made elsewhere writes to this note as marks from disk to controllerBase; the
// stored section itself is fetched later, in merge.
void SectionController::databaseWillSave(const platform::Notification &notification) {
    const QVariant value = notification.userInfo().value(SectionControllerDatabase::saveInfoKey());
    if (!value.canConvert<SectionControllerDatabase::SaveInfo>())
        return;
    const auto info = value.value<SectionControllerDatabase::SaveInfo>();
    if (info.saveContext.flags.testFlag(SectionControllerDatabase::ContextFlag::sectionControllerInvolved))
        return;
    if (info.updatedSectionIdentifiers.contains(m_sectionIdentifier))
        m_sectionCirculation.mutate(Mutation::propertyChanged(), Stage::disk, Stage::controllerBase);
    m_sectionCirculation.mutate(Mutation::changed(info.paragraphIdentifiersBySection.value(m_sectionIdentifier)),
                                Stage::disk, Stage::controllerBase);
}

// Reads the text view back and shows the result again. The context must not be null, as it is
// dereferenced at the end. Does nothing while refreshing is disabled or already running, or when
// the editor belongs to another controller.
void SectionController::refreshTextView(const std::shared_ptr<TransformContext> &with) {
    if (m_refreshingTextView || m_activeRefreshDisableCount > 0)
        return;
    const auto editor = m_sectionTextViewEditor.lock();
    if (!editor || editor->sectionController().get() != this || !m_textViewIsPopulated)
        return;
    ORVEX_LOG_AT(orvex::Logger::Level::trace, SectionController::logChannel(), QStringLiteral("Refreshing the text view"));
    auto transformer = makeTransformer();
    transformer->setTransformContext(with);
    m_refreshingTextView = true;
    // Extraction comes first, as population could overwrite edits not read back yet; population
    // then allows the next extraction. Both use one transformer and so share the context whose
    // results are examined below.
    extractViewSectionFromTextView(transformer.get());
    populateTextViewWithViewSection(transformer.get());
    m_refreshingTextView = false;
    checkForUnscheduledReminders(*with);
}

void SectionController::checkForUnscheduledReminders(const TransformContext &from) {
    if (!from.behaviorFlags().scheduleMarkdownReminders)
        return;
    const auto editor = m_sectionTextViewEditor.lock();
    if (!editor || !editor->sectionTextView())
        return;
    const auto &parsed = from.results().parsedMarkdownReminders;
    if (parsed.isEmpty())
        return;
    SectionTextViewProtocol &textView = *editor->sectionTextView();
    const auto textStorage = textView.getTextStorage();
    const QString key = rawValue(InlineMetadata::AttributeKey::reminder);
    for (const CalendarManagerReminder &reminder : parsed) {
        if (reminder.calendarIdentifier())
            continue;
        // Runs of the attribute itself, however other attributes split them.
        for (qsizetype at = 0; at < textStorage->length();) {
            platform::Range run;
            const QVariant value = textStorage->attribute(key, at, &run, textStorage->wholeRange());
            // Steps past the whole run, and by at least one character so that the loop ends even
            // on an empty run: a run at 4 of length 6 continues at 10.
            at = std::max(run.end(), at + 1);
            if (!value.isValid())
                continue;
            const auto metadata = InlineMetadata::withStringAttributeValue(orvex::StringAttribute(key, value));
            const auto payload = metadata ? metadata->reminderPayload() : std::nullopt;
            if (payload && payload->info == reminder)
                textView.showReminderEditor(run.location);
        }
    }
}

// Takes the text of the range through the transformer to a section and back, then compares the two
// texts. It works on a copy of the text, so the storage keeps its content. Without a note, an
// editor or an overlap with the text the answer is false.
bool SectionController::willTextChangeOnRefresh(platform::Range in) {
    const auto section = viewSection();
    const auto editor = m_sectionTextViewEditor.lock();
    if (!section || !editor)
        return false;
    const auto textStorage = editor->requireSectionTextView().getTextStorage();
    auto range = orvex::selectionIntersection(in, textStorage->wholeRange());
    if (!range)
        return false;
    // A paragraph read back alone comes without the break that ends it in
    // the note: compared with it, every paragraph but the last would seem
    // to change, and each caret move away from one would set the whole
    // note again.
    if (range->length > 0) {
        // With a three-letter paragraph and its break in the range, the length drops from 4 to 3.
        const QChar last = textStorage->string().at(range->end() - 1);
        if (last == u'\n' || last == QChar(QChar::ParagraphSeparator))
            --range->length;
    }
    platform::MutableAttributedString sample(textStorage->attributedSubstring(*range));
    if (!detectLinks(sample).isEmpty())
        return true;
    auto transformer = makeTransformer();
    auto context = std::make_shared<TransformContext>();
    context->setBehaviorFlags({false, false, false, true, false, false});
    transformer->setTransformContext(context);
    const Section read = transformer->transformFromView(sample, *section);
    platform::MutableAttributedString written;
    transformer->transformToView(read, written, std::nullopt);
    // Read back alone, the paragraph is the first of its note: its place
    // (the priority) is numbered afresh, which shows nothing.
    const QString priority = orvex::attributedStringKey(InlineMetadata::AttributeKey::paragraphPriority);
    sample.removeAttribute(priority, sample.wholeRange());
    written.removeAttribute(priority, written.wholeRange());
    return !isContentEquivalent(sample, written);
}

// Brings a list item's text view, controller and database into step. Without `save` the changes
// reach the database but wait there, marked, for a later save.
void merge(SectionListItemProtocol &item, bool save, bool assumingStoreSectionHasChanged,
           const SectionControllerDatabase::SaveContext &with, bool reloadAfterMerge) {
    const auto controller = item.sectionController();
    if (!controller || item.isMerging())
        return;
    item.setIsMerging(true);
    // Resets the flag on every way out, early returns and exceptions included; left set, it would
    // make later merges of this item return at once.
    struct Done {
        SectionListItemProtocol &item;
        ~Done() { item.setIsMerging(false); }
    } done{item};
    const bool undoing = item.isUndoingOrRedoing();
    const auto editor = item.sectionTextViewEditor();
    if (!undoing && item.textViewIsFirstResponder())
        editor->applySelectionAttributesToTextStorage(true);
    const auto section = controller->viewSection();
    // Done before needsWork is computed, so that hasUnsavedChanges is asked with the new title in
    // place.
    if (item.titleText() != (section ? section->title() : QString()))
        controller->setSectionTitle(item.titleText());
    const bool needsWork = controller->hasUnsavedChanges() || !editor->editedTextStorage().edits().isEmpty();
    std::shared_ptr<TransformContext> context = with.textTransformContext;
    if (!context)
        context = std::make_shared<TransformContext>();
    if (needsWork && !item.isSavingSuspended() && !item.isSavingDeferred() && !undoing) {
        ORVEX_LOG_VERBOSE(QStringLiteral("Saving ") + controller->sectionIdentifier());
        SectionTransformer transformer(editor->sectionStyleSheet(), editor->attributeTransformers());
        transformer.setTransformContext(context);
        controller->extractViewSectionFromTextView(&transformer);
        controller->merge(assumingStoreSectionHasChanged);
        if (save)
            controller->saveIfNeeded(with);
        else
            controller->updateDatabaseIfNeeded();
    } else if (assumingStoreSectionHasChanged) {
        controller->clearSections();
    } else {
        return;
    }
    if (reloadAfterMerge)
        item.reloadText(!with.flags.testFlag(SectionControllerDatabase::ContextFlag::avoidUpdatingTypingAttributes),
                        false);
}

} // namespace ondrix
