/*
 * Moves text between the text view and the controller's note. Population writes the view section
 * into the text storage, extraction reads the storage back into the fork's own section, and the
 * two must alternate. Both keep the paragraph list they last handled, so that the next step can
 * limit itself to the places around edits, and both update the marks that say which stage is ahead
 * of which. Queries for paragraphs in a range or in focus run an extraction and a population
 * first, keeping the view's mark; replacing a selection goes through the editor instead.
 */
#include "Controllers/SectionList/SectionController.h"
#include "Controllers/SectionList/SectionFork.h"
#include "LibraryManager/Components/BucketManager/StoreManager.h"
#include "Models/InlineMetadata.h"
#include "Models/Reidentifiable.h"
#include "Models/Paragraph.h"
#include "Models/Section.h"
#include "OrvexFoundation/Core/FatalError.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "Platform/Text/StringUtilities.h"
#include "Platform/Values/AttributedString.h"
#include "Editing/EditedTextStorage.h"
#include "Editing/SectionTextViewEditor.h"
#include "Editing/SectionTextViewProtocol.h"
#include "TextTransformation/Sections/SectionTransformer.h"
#include "TextTransformation/Sections/SectionViewText.h"
#include "TextTransformation/Transformers/TransformContext.h"

namespace ondrix {

std::unique_ptr<SectionTransformer> SectionController::makeTransformer() const {
    const auto editor = m_sectionTextViewEditor.lock();
    return std::make_unique<SectionTransformer>(editor->sectionStyleSheet(), editor->attributeTransformers());
}

// Writes the view section into the text storage, around the edits where that is possible and
// otherwise by the set of changed paragraphs. Uses the given transformer or makes its own. A call
// from within a running population returns at once.
void SectionController::populateTextViewWithViewSection(SectionTransformer *with) {
    if (m_populatingTextView)
        return;
    const auto section = viewSection();
    const auto editor = m_sectionTextViewEditor.lock();
    if (!section || !editor)
        return;
    ORVEX_LOG_AT(orvex::Logger::Level::trace, SectionController::logChannel(), QStringLiteral("Populating the text view"));
    m_populatingTextView = true;
    // A view not populated yet has nothing to build on, so the whole note is marked: the mark then
    // gives no set of identifiers, and the full transformation below shows everything.
    if (!m_textViewIsPopulated)
        m_sectionCirculation.mutate(Mutation::allChanged(), Stage::controllerCurrent, Stage::view);
    const Mutation mutation =
        m_sectionCirculation.mutation(Stage::controllerCurrent, Stage::view).value_or(Mutation::unchanged());
    std::unique_ptr<SectionTransformer> made;
    SectionTransformer *transformer = with;
    if (!transformer) {
        made = makeTransformer();
        transformer = made.get();
    }
    const auto textStorage = editor->requireSectionTextView().getTextStorage();
    EditedTextStorage &editedStorage = editor->editedTextStorage();
    const std::optional<QSet<QString>> changed = mutation.changedParagraphIdentifiers();
    // Right after a read-back of the same view that left the rest of the
    // note as it was shown, only what changed around the edits is shown again
    // (with the places of the paragraphs the edits moved).
    const bool aroundEdits = m_textViewIsPopulated && changed && m_readParagraphs &&
                             m_readParagraphs->constData() == section->paragraphs().constData() &&
                             m_readParagraphs->size() == section->paragraphs().size() &&
                             editedStorage.textStorage() == textStorage &&
                             transformer->transformToViewAround(*section, *textStorage, *changed,
                                                                editedStorage.changedSinceShown().value_or(platform::Range(0, 0)),
                                                                m_shownParagraphs.get());
    if (!aroundEdits)
        transformer->transformToView(*section, *textStorage, changed);
    // The list serves one population. While held, it keeps its buffer alive and makes a list that
    // is modified move to another, which is why comparing address and size above is enough to see
    // that nothing changed.
    m_readParagraphs.reset();
    editor->updateSelectionInTextView();
    m_sectionCirculation.removeMutation(Stage::controllerCurrent, Stage::view);
    m_populatingTextView = false;
    // From here the next extraction is allowed. The length recorded below lets
    // viewSectionIsCurrent notice unrecorded edits, and the shown paragraphs let extraction limit
    // itself to the changed places.
    m_textViewHasBeenPopulatedSinceLastExtraction = true;
    m_textViewIsPopulated = true;
    m_populatedTextLength = textStorage->length();
    m_shownParagraphs = std::make_shared<const QList<Paragraph>>(section->paragraphs());
    // The view shows the note now; edits not read back yet keep what they changed.
    if (editedStorage.textStorage() == textStorage && editedStorage.edits().isEmpty())
        editedStorage.markTextAsShown();
    if (const auto stillThere = m_sectionTextViewEditor.lock())
        stillThere->requireSectionTextView().updateWidgetLayout();
}

// Marks the paragraphs edited in the view as ahead of the controller's section. The recorded edits
// stay, as extraction still needs them after calling this.
void SectionController::registerParagraphEditsMadeInView() {
    const auto editor = m_sectionTextViewEditor.lock();
    if (!editor)
        return;
    const QSet<QString> edited = editor->editedTextStorage().editedParagraphIdentifiers();
    if (!edited.isEmpty())
        m_sectionCirculation.mutate(Mutation::changed(edited), Stage::view, Stage::controllerCurrent);
}

// Reads the text storage back into the fork's own section and marks the edited paragraphs for
// merging and for showing again. It must follow a population and may run once after each; anything
// else ends in a fatal error, even when the editor is gone.
void SectionController::extractViewSectionFromTextView(SectionTransformer *with) {
    if (m_populatingTextView || !m_textViewIsPopulated || !m_textViewHasBeenPopulatedSinceLastExtraction)
        orvex::fatalError(QStringLiteral("The text view is read back only once after each population"));
    const auto editor = m_sectionTextViewEditor.lock();
    const auto section = viewSection();
    if (!editor || !section)
        return;
    ORVEX_LOG_AT(orvex::Logger::Level::trace, SectionController::logChannel(),
                 QStringLiteral("Extracting section from the text view"));
    SectionTextViewProtocol &textView = editor->requireSectionTextView();
    const auto textStorage = textView.getTextStorage();
    ORVEX_LOG_AT(orvex::Logger::Level::verbose, SectionController::logChannel(),
                 QStringLiteral("Text Storage before extraction: ") + textStorage->description());
    // The selection's attributes go into the storage before the edits are collected, so that
    // whatever they change can be read back too.
    if (textView.isFirstResponder())
        editor->applySelectionAttributesToTextStorage(true);
    registerParagraphEditsMadeInView();

    std::unique_ptr<SectionTransformer> made;
    SectionTransformer *transformer = with;
    if (!transformer) {
        made = makeTransformer();
        transformer = made.get();
    }
    if (m_repairMissingInlineStyleAttributes) {
        transformer->transformContext()->mutableBehaviorFlags().repairMissingInlineStyleAttributes = true;
        m_repairMissingInlineStyleAttributes = false;
    }
    EditedTextStorage &editedStorage = editor->editedTextStorage();
    std::optional<QSet<QString>> edited = editedStorage.editedParagraphIdentifiers();
    // A view that showed this very note and changed since only in places is
    // read back there only; the rest of the note is as it was shown.
    const bool showsNote = m_shownParagraphs && m_shownParagraphs->constData() == section->paragraphs().constData() &&
                           m_shownParagraphs->size() == section->paragraphs().size() &&
                           editedStorage.textStorage() == textStorage;
    std::optional<Section> aroundEdits;
    if (showsNote)
        aroundEdits = transformer->transformFromViewAround(*textStorage, *section, *edited,
                                                           editedStorage.changedSinceShown().value_or(platform::Range(0, 0)),
                                                           m_possiblyMarkedParagraphs);
    const Section read = aroundEdits ? *aroundEdits : transformer->transformFromView(*textStorage, *section, edited);
    m_sectionFork->setOwn(read);
    // Kept only when the view showed this very note: populateTextViewWithViewSection takes it as
    // leave to rewrite just the places around the edits.
    m_readParagraphs = showsNote ? std::make_shared<const QList<Paragraph>>(read.paragraphs()) : nullptr;
    // Paragraphs taken over lose their marks: only those read back with
    // marks keep them.
    m_possiblyMarkedParagraphs = transformer->transformContext()->results().selectionMarkedParagraphs;

    // Keeping the mark lets a query read the view back without using up the record of its edits.
    // If A is read back that way, a later read-back with no new edits and no such request still
    // finds A marked, passes it on towards base and view, and then drops the mark.
    const bool keepViewMutation = with && with->transformContext()->behaviorFlags().preserveViewMutation;
    const QSet<QString> editedSet = edited.value_or(QSet<QString>());
    if (!editedSet.isEmpty()) {
        const Mutation changed = Mutation::changed(editedSet);
        m_sectionCirculation.mutate(changed, Stage::controllerCurrent, Stage::controllerBase);
        m_sectionCirculation.mutate(changed, Stage::controllerCurrent, Stage::view);
        if (keepViewMutation)
            m_sectionCirculation.mutate(changed, Stage::view, Stage::controllerCurrent);
        else
            m_sectionCirculation.removeMutation(Stage::view, Stage::controllerCurrent);
    } else {
        // Fetched only here: a copy held while the kept mark grows would copy
        // the mark, every paragraph of a long insertion, on every read-back.
        const Mutation viewMutation =
            m_sectionCirculation.mutation(Stage::view, Stage::controllerCurrent).value_or(Mutation::unchanged());
        if (viewMutation.kind() != Mutation::Kind::unchanged) {
            m_sectionCirculation.mutate(viewMutation, Stage::controllerCurrent, Stage::controllerBase);
            m_sectionCirculation.mutate(viewMutation, Stage::controllerCurrent, Stage::view);
        }
        if (!keepViewMutation)
            m_sectionCirculation.removeMutation(Stage::view, Stage::controllerCurrent);
    }
    // Cleared only now, because the edited identifiers and the changed range were taken from it
    // above. Left in, the same edits would count again at the next read-back.
    editedStorage.clearEdits();
    m_textViewHasBeenPopulatedSinceLastExtraction = false;
    m_viewChangedSinceExtraction = false;
}

// Tells whether the note already matches the view, so that no read-back is needed. An extraction
// without a population after it gives false, as do recorded edits and changes not shown yet.
bool SectionController::viewSectionIsCurrent() const {
    const auto editor = m_sectionTextViewEditor.lock();
    if (!editor || !editor->sectionTextView() || !m_sectionFork || m_populatingTextView || !m_textViewIsPopulated ||
        !m_textViewHasBeenPopulatedSinceLastExtraction || m_viewChangedSinceExtraction)
        return false;
    if (!editor->editedTextStorage().edits().isEmpty() ||
        m_sectionCirculation.isMutated(Stage::controllerCurrent, Stage::view))
        return false;
    // Every edit is recorded; a length that moved all the same means one was not.
    return editor->sectionTextView()->getTextStorage()->length() == m_populatedTextLength;
}

// The range is registered as edited so that extraction reads its paragraphs again; the result then
// comes from the text just shown, through a separate transformer.
QList<Paragraph> SectionController::paragraphs(platform::Range in) {
    const auto editor = m_sectionTextViewEditor.lock();
    if (!editor)
        return {};
    // Bring the note up to date with the text first, keeping the view's
    // mark, so that the paragraphs read are the ones shown.
    editor->addParagraphEdits(in);
    auto transformer = makeTransformer();
    transformer->transformContext()->mutableBehaviorFlags().preserveViewMutation = true;
    extractViewSectionFromTextView(transformer.get());
    // Besides showing the result, this allows the next extraction, which would otherwise end in a
    // fatal error.
    populateTextViewWithViewSection();
    auto reader = makeTransformer();
    return ondrix::paragraphs(*editor->requireSectionTextView().getTextStorage(), in, *reader);
}

QList<Paragraph> SectionController::selectedParagraphs() {
    const auto editor = m_sectionTextViewEditor.lock();
    if (!editor)
        return {};
    const platform::Range selection = editor->requireSectionTextView().selectedRange();
    if (selection.length < 1)
        return {};
    return paragraphs(selection);
}

// Builds a section with an empty title from the paragraphs in the range and the store identifier
// of the current note. Without a filter every paragraph is kept; if none passes, the result is a
// section without paragraphs, and only a missing note gives no value.
std::optional<Section> SectionController::sectionRepresenting(platform::Range range,
                                                              const std::function<bool(const Paragraph &)> &filter) {
    const auto section = viewSection();
    if (!section)
        return std::nullopt;
    QList<Paragraph> kept;
    for (const Paragraph &paragraph : paragraphs(range))
        if (!filter || filter(paragraph))
            kept.append(paragraph);
    Section result;
    result.setTitle(QString());
    result.setParagraphs(kept);
    result.setStoreIdentifier(section->storeIdentifier());
    return result;
}

std::optional<Section>
SectionController::sectionRepresentingTextSelection(const std::function<bool(const Paragraph &)> &filter) {
    const auto editor = m_sectionTextViewEditor.lock();
    if (!editor)
        return std::nullopt;
    return sectionRepresenting(editor->requireSectionTextView().selectedRange(), filter);
}

std::optional<QVariantMap> SectionController::propertyDictionary(platform::Range representingSectionTextInRange) {
    const auto section = sectionRepresenting(representingSectionTextInRange);
    if (!section)
        return std::nullopt;
    return section->propertyDictionary();
}

std::optional<QVariantMap> SectionController::propertyDictionaryRepresentingTextSelection() {
    const auto editor = m_sectionTextViewEditor.lock();
    if (!editor)
        return std::nullopt;
    return propertyDictionary(editor->requireSectionTextView().selectedRange());
}

// Takes the identifier from the text at the start of the selection and looks it up in the section
// fetched before the read-back, so the returned content lacks the edits read back just now. No
// identifier or no match gives no value.
std::optional<Paragraph> SectionController::paragraphInFocus() {
    const auto editor = m_sectionTextViewEditor.lock();
    if (!editor)
        return std::nullopt;
    // The paragraphs searched are those of the note before this read-back,
    // so a paragraph typed since the last one is not found.
    const auto section = viewSection();
    if (!section)
        return std::nullopt;
    auto transformer = makeTransformer();
    transformer->transformContext()->mutableBehaviorFlags().preserveViewMutation = true;
    extractViewSectionFromTextView(transformer.get());
    populateTextViewWithViewSection();
    SectionTextViewProtocol &textView = editor->requireSectionTextView();
    const auto textStorage = textView.getTextStorage();
    // A selection starting past the end is pulled back: 50 in a text of 42 characters gives 42.
    const qsizetype location = std::min(textView.selectedRange().location, textStorage->length());
    const platform::Range paragraph = platform::paragraphRange(textStorage->string(), location);
    const auto identifier = viewtext::identifierIn(*textStorage, paragraph);
    if (!identifier)
        return std::nullopt;
    for (const Paragraph &candidate : section->paragraphs())
        if (candidate.identifier() == *identifier)
            return candidate;
    return std::nullopt;
}

void SectionController::replaceSelection(const Section &withParagraphsFrom) {
    const auto editor = m_sectionTextViewEditor.lock();
    if (!editor)
        return;
    // The incoming section goes to copyBlobs, not the reidentified copy made next. Without a store
    // manager this step is skipped and the text is still inserted.
    if (m_storeManager)
        m_storeManager->copyBlobs(withParagraphsFrom, m_storeIdentifier);
    const Section copy = reidentified(withParagraphsFrom, true, false);
    platform::MutableAttributedString viewText;
    makeTransformer()->transformToView(copy, viewText, std::nullopt);
    editor->replaceSelection(viewText);
}

void SectionController::replaceSelection(const QVariantMap &withSectionPropertyDictionary) {
    replaceSelection(Section::withPropertyDictionary(withSectionPropertyDictionary));
}

// Removes marked placeholders from the named paragraphs, then sets the changed section as the view
// section. Other paragraphs stay as they are.
void SectionController::removeInsertionPointPlaceholderFromViewSection(const QSet<QString> &inParagraphsWithIdentifiers) {
    auto section = viewSection();
    if (!section)
        return;
    QList<Paragraph> paragraphs = section->paragraphs();
    const QString placeholderKey = rawValue(InlineMetadata::AttributeKey::insertionPointPlaceholder);
    for (Paragraph &paragraph : paragraphs) {
        if (!inParagraphsWithIdentifiers.contains(paragraph.identifier()))
            continue;
        platform::MutableAttributedString text(paragraph.contentText());
        // Only the marked placeholder goes: the same words typed by the user
        // are the user's text.
        const QString marker = QStringLiteral("ONDRIX-INSERTION-POINT");
        // After a removal the search goes on at the same index, since the following text has moved
        // there; after typed words it skips their 22 characters. With a marked placeholder at 1
        // and the typed words right behind it, the first goes, the second is found at 1, and the
        // search resumes at 23.
        for (qsizetype at = text.string().indexOf(marker); at >= 0; at = text.string().indexOf(marker, at)) {
            if (text.attribute(placeholderKey, at).toBool())
                text.replaceCharacters(platform::Range(at, marker.size()), QString());
            else
                at += marker.size();
        }
        // The attribute goes from the whole paragraph, so a marked stretch whose words were
        // altered keeps its text but loses the mark.
        text.removeAttribute(placeholderKey, text.wholeRange());
        paragraph.setContentText(text);
    }
    section->setParagraphs(paragraphs);
    setViewSection(*section);
}

} // namespace ondrix
