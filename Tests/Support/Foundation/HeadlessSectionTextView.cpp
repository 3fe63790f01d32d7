#include "Support/Foundation/HeadlessSectionTextView.h"
#include <algorithm>
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Values/AttributedString.h"
#include "Editing/EditedTextStorage.h"
#include "Editing/FixedMetricTextLayout.h"
#include "Editing/SectionTextViewEditor.h"
#include "Editing/SectionTextViewEditorDelegate.h"
#include "TextTransformation/Links/LinkTransformer.h"
#include "TextTransformation/Sections/SectionTransformer.h"

namespace ondrix {

HeadlessSectionTextView::HeadlessSectionTextView(qreal characterWidth, qreal lineHeight, qreal lineWidth)
    : m_textStorage(std::make_shared<platform::MutableAttributedString>()),
      m_layout(std::make_unique<FixedMetricTextLayout>(m_textStorage, characterWidth, lineHeight, lineWidth)) {}

HeadlessSectionTextView::~HeadlessSectionTextView() = default;

std::unique_ptr<SectionTransformer> HeadlessSectionTextView::getSectionTransformer() const {
    const auto editor = m_editor.lock();
    return std::make_unique<SectionTransformer>(editor->sectionStyleSheet(), editor->attributeTransformers());
}

const SectionTextLayout &HeadlessSectionTextView::getLayout() const {
    return *m_layout;
}

void HeadlessSectionTextView::setTypingAttributes(const QVariantMap &typingAttributes) {
    const auto editor = m_editor.lock();
    m_typingAttributes = editor ? editor->typingAttributes(typingAttributes) : typingAttributes;
}

void HeadlessSectionTextView::setSelectedRange(platform::Range range) {
    m_selectedRange = range;
    if (const auto editor = m_editor.lock())
        editor->textSelectionHasChangedSinceLastTextDidChangeCall = true;
}

qreal HeadlessSectionTextView::verticalOffset(qsizetype ofCharacterAt) const {
    if (ofCharacterAt < 0 || ofCharacterAt >= m_textStorage->length())
        return 0;
    return m_layout->boundingRect(ofCharacterAt).top();
}

QList<platform::Range> HeadlessSectionTextView::detectLinksIfEnabled() {
    if (!automaticLinkDetectionEnabled)
        return {};
    return detectLinks(*m_textStorage);
}

void HeadlessSectionTextView::replace(platform::Range range, const QString &text) {
    const auto editor = m_editor.lock();
    if (editor)
        editor->addParagraphEdits(m_selectedRange);
    if (editor)
        editor->setTextStorageEditProcessingCount(editor->textStorageEditProcessingCount() + 1);
    m_textStorage->replaceCharacters(range, platform::AttributedString(text, m_typingAttributes));
    // The new text's paragraphs are edited too: a typed line feed makes one.
    if (editor)
        editor->addParagraphEdits(platform::Range(range.location, text.size()));
    if (editor) {
        std::weak_ptr<SectionTextViewEditor> weakEditor = editor;
        platform::DispatchQueue::main()->async([weakEditor] {
            if (const auto later = weakEditor.lock())
                later->setTextStorageEditProcessingCount(std::max(0, later->textStorageEditProcessingCount() - 1));
        });
    }
    m_selectedRange = platform::Range(range.location + text.size(), 0);
    if (editor) {
        if (const auto delegate = editor->delegate())
            delegate->textWasEdited(*editor, editor->textSelectionHasChangedSinceLastTextDidChangeCall, false);
        editor->textSelectionHasChangedSinceLastTextDidChangeCall = false;
    }
}

void HeadlessSectionTextView::insertText(const QString &text) {
    replace(m_selectedRange, text);
}

void HeadlessSectionTextView::deleteBackward() {
    // With an editor, the editor performs the backspace, as on screen.
    if (const auto editor = m_editor.lock()) {
        if (editor->deleteBackward() && !m_selectedRange.isNotFound())
            editor->updateTypingAttributesBasedOnSelection();
        return;
    }
    platform::Range range = m_selectedRange;
    if (range.length == 0) {
        if (range.location == 0)
            return;
        range = platform::Range(range.location - 1, 1);
    }
    replace(range, QString());
}

void HeadlessSectionTextView::runMainQueue() {
    platform::DispatchQueue::main()->runUntilIdle();
}

void HeadlessSectionTextView::changeSelection(platform::Range to) {
    const auto editor = m_editor.lock();
    const platform::Range accepted = editor ? editor->handleSelectionChange(m_selectedRange, to) : to;
    setSelectedRange(accepted);
    if (editor)
        editor->handleDidChangeSelection();
}

} // namespace ondrix
