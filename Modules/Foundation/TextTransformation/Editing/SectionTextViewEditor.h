#pragma once
#include <QList>
#include <QVariantMap>
#include <memory>
#include <optional>
#include "Platform/Core/Range.h"

namespace ondrix {

class EditedTextStorage;
class ParagraphAttributeTransformer;
class SectionController;
class SectionStyleSheet;
class SectionTextViewEditorDelegate;
class SectionTextViewProtocol;

/// Interprets every edit of one note body: sits between the text view that
/// shows it and the section controller that owns the note, records which
/// paragraphs were edited and asks the controller to rebuild the text when
/// an edit needs it. Main thread only; always held by a shared pointer (the
/// controller keeps a weak one).
class SectionTextViewEditor : public std::enable_shared_from_this<SectionTextViewEditor> {
public:
    using AttributeTransformers = QList<std::shared_ptr<ParagraphAttributeTransformer>>;

    explicit SectionTextViewEditor(std::shared_ptr<SectionStyleSheet> sectionStyleSheet);
    SectionTextViewEditor(const SectionTextViewEditor &) = delete;
    SectionTextViewEditor &operator=(const SectionTextViewEditor &) = delete;
    virtual ~SectionTextViewEditor();

    [[nodiscard]] const std::shared_ptr<SectionTextViewProtocol> &sectionTextView() const { return m_sectionTextView; }
    void setSectionTextView(std::shared_ptr<SectionTextViewProtocol> sectionTextView);
    /// The text view; a missing one is a programming error.
    [[nodiscard]] SectionTextViewProtocol &requireSectionTextView() const;

    [[nodiscard]] const std::shared_ptr<SectionController> &sectionController() const { return m_sectionController; }
    /// A new controller (not the same one, not nil) learns this editor.
    void setSectionController(std::shared_ptr<SectionController> sectionController);

    [[nodiscard]] std::shared_ptr<SectionTextViewEditorDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<SectionTextViewEditorDelegate> &delegate) { m_delegate = delegate; }

    // Flags the text view raises and lowers; the editor only stores them.
    bool handlingNewLine = false;
    bool handlingTextReplacement = false;
    bool handlingAttachmentTap = false;
    bool handlingURLTap = false;
    std::optional<platform::Range> rangeOfReplacementText;
    std::optional<QVariantMap> attributesForReplacementText;
    bool majorSelectionChangesTriggerRefresh = true;
    bool endingEditingTriggersRefresh = true;
    bool shouldResistEndEditing = false;
    bool textSelectionHasChangedSinceLastTextDidChangeCall = false;
    bool maintainingSelection = false;
    bool hasSearchMatches = false;
    bool selectionChangeNecessitatesTextViewRefresh = false;
    std::optional<platform::Range> previousSelectionRange;
    int selectionPostChangeHandlingSuppressionNestingCount = 0;

    /// Recent edit processings of the text storage: raised by the text view
    /// before each processing, lowered (never below 0) on the main queue's
    /// next turn after it.
    [[nodiscard]] int textStorageEditProcessingCount() const { return m_textStorageEditProcessingCount; }
    void setTextStorageEditProcessingCount(int count) { m_textStorageEditProcessingCount = count; }
    [[nodiscard]] bool textStorageHasRecentlyProcessedEditing() const { return textStorageEditProcessingCount() > 0; }

    [[nodiscard]] const std::shared_ptr<SectionStyleSheet> &sectionStyleSheet() const { return m_sectionStyleSheet; }
    void setSectionStyleSheet(std::shared_ptr<SectionStyleSheet> sectionStyleSheet);
    /// Nothing: the transformer's default chain.
    [[nodiscard]] const std::optional<AttributeTransformers> &attributeTransformers() const {
        return m_attributeTransformers;
    }
    void setAttributeTransformers(const std::optional<AttributeTransformers> &attributeTransformers);

    /// Made on first use over the text view's text storage.
    [[nodiscard]] EditedTextStorage &editedTextStorage();
    void setEditedTextStorage(std::shared_ptr<EditedTextStorage> editedTextStorage);

    void addParagraphEdits(platform::Range forParagraphsIn);
    /// Empties the shown text (only with a controller, whose refreshes stay
    /// off meanwhile) and forgets all recorded edits.
    void clearTextView();

    /// Marks the paragraphs of the selection as edited before the text is
    /// read back while the view has the focus, so that a selection made in
    /// them is carried over.
    virtual void applySelectionAttributesToTextStorage(bool markingSelectionAsEdited);
    /// Called after the controller repopulated the text: keeps the selection
    /// inside the text.
    virtual void updateSelectionInTextView();

private:
    std::shared_ptr<SectionTextViewProtocol> m_sectionTextView;
    std::shared_ptr<SectionController> m_sectionController;
    std::weak_ptr<SectionTextViewEditorDelegate> m_delegate;
    int m_textStorageEditProcessingCount = 0;
    std::shared_ptr<SectionStyleSheet> m_sectionStyleSheet;
    std::optional<AttributeTransformers> m_attributeTransformers;
    std::shared_ptr<EditedTextStorage> m_editedTextStorage;
};

} // namespace ondrix
