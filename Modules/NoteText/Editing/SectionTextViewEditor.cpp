/*
 * Connects an editor with its text view, its section controller and the record of edited
 * paragraphs, and supplies the default behaviour of the view interface. The record is made on
 * first use from the view's text storage, so a view has to be set before anything that records or
 * clears edits, unless a record was handed in.
 */
#include "Editing/SectionTextViewEditor.h"
#include <algorithm>
#include "Editing/SectionTextViewEditorController.h"
#include "OrvexFoundation/Core/FatalError.h"
#include "Platform/Values/AttributedString.h"
#include "Editing/EditedTextStorage.h"
#include "Editing/SectionTextViewEditorDelegate.h"
#include "Editing/SectionTextViewProtocol.h"

namespace ondrix {

SectionTextViewProtocol::~SectionTextViewProtocol() = default;

// Does nothing by default, so a view that has no use for its editor need not override it.
void SectionTextViewProtocol::setSectionTextViewEditor(const std::shared_ptr<SectionTextViewEditor> &) {}
SectionTextViewEditorDelegate::~SectionTextViewEditorDelegate() = default;

void SectionTextViewProtocol::fixSelectedRange() {
    const platform::Range selection = selectedRange();
    if (selection.isNotFound())
        return;
    const qsizetype length = getTextStorage()->length();
    // Start and end are clamped separately: in a text of length 10 the selection (8, 5) becomes
    // (8, 2), and (12, 3) becomes the insertion point (10, 0).
    const qsizetype location = std::min(length, selection.location);
    const qsizetype end = std::min(length, selection.end());
    const platform::Range fixed(location, end - location);
    // Set only when it differs, so a valid selection causes no needless selection change.
    if (fixed != selection)
        setSelectedRange(fixed);
}

std::shared_ptr<TextViewWidget> SectionTextViewProtocol::widgetView(const QString &) const {
    return nullptr;
}

SectionTextViewEditor::SectionTextViewEditor(std::shared_ptr<SectionStyleSheet> sectionStyleSheet)
    : m_sectionStyleSheet(std::move(sectionStyleSheet)) {}

SectionTextViewEditor::~SectionTextViewEditor() = default;

void SectionTextViewEditor::setSectionTextView(std::shared_ptr<SectionTextViewProtocol> sectionTextView) {
    m_sectionTextView = std::move(sectionTextView);
}

SectionTextViewProtocol &SectionTextViewEditor::requireSectionTextView() const {
    if (!m_sectionTextView)
        orvex::fatalError(QStringLiteral("The section text view editor has no text view"));
    return *m_sectionTextView;
}

void SectionTextViewEditor::setSectionController(std::shared_ptr<SectionTextViewEditorController> sectionController) {
    // Has to be decided before the move, which leaves the parameter empty and overwrites the old
    // controller.
    const bool isNew = sectionController && sectionController != m_sectionController;
    m_sectionController = std::move(sectionController);
    // weak_from_this() yields an empty pointer until a shared pointer owns the editor, so a
    // controller cannot be set from a constructor.
    if (isNew)
        m_sectionController->setSectionTextViewEditor(weak_from_this());
}

void SectionTextViewEditor::setSectionStyleSheet(std::shared_ptr<SectionStyleSheet> sectionStyleSheet) {
    m_sectionStyleSheet = std::move(sectionStyleSheet);
}

void SectionTextViewEditor::setAttributeTransformers(const std::optional<AttributeTransformers> &attributeTransformers) {
    m_attributeTransformers = attributeTransformers;
}

EditedTextStorage &SectionTextViewEditor::editedTextStorage() {
    // Without a record and without a view this ends in the fatal error of
    // requireSectionTextView().
    if (!m_editedTextStorage)
        m_editedTextStorage = std::make_shared<EditedTextStorage>(requireSectionTextView().getTextStorage());
    return *m_editedTextStorage;
}

void SectionTextViewEditor::setEditedTextStorage(std::shared_ptr<EditedTextStorage> editedTextStorage) {
    // Passing null drops the record, and the next use makes a new one from the current view's
    // storage.
    m_editedTextStorage = std::move(editedTextStorage);
}

void SectionTextViewEditor::addParagraphEdits(platform::Range forParagraphsIn) {
    editedTextStorage().addParagraphEdits(forParagraphsIn);
}

void SectionTextViewEditor::clearTextView() {
    EditedTextStorage &edited = editedTextStorage();
    const auto textStorage = edited.textStorage();
    const platform::Range whole = textStorage->wholeRange();
    // The replacement runs inside disableRefreshes so that the controller does not rebuild the
    // text while it is being emptied.
    if (m_sectionController)
        m_sectionController->disableRefreshes([&] { textStorage->replaceCharacters(whole, QString()); });
    // Comes after the replacement, so that edits recorded during it are forgotten too. It also
    // runs without a controller, when the text itself stays.
    edited.clearEdits();
}

} // namespace ondrix
