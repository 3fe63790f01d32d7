#include "Models/InlineStyle.h"
#include "Models/ParagraphStyle.h"
#include "OndrixMacEditor/TextEditor/SectionTextView.h"
#include "OndrixMacEditor/TextEditor/TextCheckingSwitches.h"
#include "OndrixMacEditor/TextEditor/TextViewPreference.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Values/AttributedString.h"
#include "Editing/SectionTextViewEditor.h"
#include "Editing/SectionTextViewEditorController.h"
#include "TextTransformation/Links/LinkTransformer.h"

// The text-checking switches, remembered per view identifier in the
// process's own defaults, the spelling pieces that leave code out, and the
// input method's composition routed through the editor.
//
// This platform offers no system-wide checker behind the switches: they are
// kept and restored, link detection uses the framework's detector, and
// spelling goes to `spellChecker` when one is installed.

namespace ondrix {

using platform::Range;

bool SectionTextView::textCheckingSwitch(TextViewPreference preference) const {
    return m_textCheckingSwitches->value(preference, {objectName(), isUsedInPrototype, spellCheckIsAllowed},
                                         platform::UserDefaults::standard());
}

void SectionTextView::setTextCheckingSwitch(TextViewPreference preference, bool on) {
    m_textCheckingSwitches->setValue(preference, on, {objectName(), isUsedInPrototype, spellCheckIsAllowed},
                                     platform::UserDefaults::standard());
}

bool SectionTextView::isAutomaticLinkDetectionEnabled() const {
    return textCheckingSwitch(TextViewPreference::linkDetection);
}

bool SectionTextView::isContinuousSpellCheckingEnabled() const {
    return textCheckingSwitch(TextViewPreference::continuousSpellChecking);
}

QList<Range> SectionTextView::detectLinksIfEnabled() {
    if (!isAutomaticLinkDetectionEnabled())
        return {};
    return detectLinks(*textStorage());
}

QList<Range> SectionTextView::textCheckingRanges(const platform::AttributedString &text) {
    const QString fixedWidth = rawValue(InlineStyle::fixedWidth);
    const QString preformatted = rawValue(ParagraphStyle::AttributeKey::preformatted);
    QList<Range> pieces;
    Range pending(0, 0);
    for (const platform::AttributeRun &run : text.runs(text.wholeRange())) {
        if (run.attributes.contains(fixedWidth) || run.attributes.contains(preformatted))
            continue;
        if (run.range.location == pending.end()) {
            pending.length += run.range.length;
            continue;
        }
        if (pending.length > 0)
            pieces.append(pending);
        pending = run.range;
    }
    if (pending.length > 0)
        pieces.append(pending);
    return pieces;
}

void SectionTextView::checkText() {
    if (!spellChecker)
        return;
    for (const Range piece : textCheckingRanges(*textStorage()))
        spellChecker(piece);
}

void SectionTextView::setMarkedText(const QString &text, Range replacementRange) {
    const auto editor = m_editor.lock();
    if (!editor) {
        MirroredTextView::setMarkedText(text, replacementRange);
        return;
    }
    editor->addParagraphEdits(selectedTextRange());
    if (const auto controller = editor->sectionController())
        controller->disableRefreshes([&] { MirroredTextView::setMarkedText(text, replacementRange); });
    editor->textWasEdited(*editor, true, true);
}

void SectionTextView::unmarkText() {
    const auto editor = m_editor.lock();
    if (!editor) {
        MirroredTextView::unmarkText();
        return;
    }
    editor->addParagraphEdits(selectedTextRange());
    if (const auto controller = editor->sectionController())
        controller->disableRefreshes([&] { MirroredTextView::unmarkText(); });
}

} // namespace ondrix
