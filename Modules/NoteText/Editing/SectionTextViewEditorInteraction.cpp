/*
 * Answers taps at a character location by reading the attributes of that character and choosing
 * what the text view shows for them. A handler returns false when the character is outside the
 * text or carries nothing it deals with, which leaves the tap to the caller. The checkbox toggle
 * is the one handler that edits the text: it flips a value in the paragraph's checklist attribute
 * and refreshes between two delegate calls. Handlers that answer a tap also clear the editor's two
 * tap flags.
 */
#include "Editing/SectionTextViewEditorController.h"
#include "Models/InlineMetadata.h"
#include "Models/ParagraphStyle.h"
#include "Platform/Sound/InterfaceSound.h"
#include "Platform/Text/StringUtilities.h"
#include "Platform/Values/AttributedString.h"
#include "Editing/SectionTextViewEditor.h"
#include "Editing/SectionTextViewEditorDelegate.h"
#include "Editing/SectionTextViewProtocol.h"
#include "TextTransformation/Transformers/TransformContext.h"
#include "TextTransformation/Transformers/TransformPreferences.h"
#include "TextTransformation/Widgets/TextViewWidgetModel.h"

namespace ondrix {

namespace {

using Key = InlineMetadata::AttributeKey;

/// The attributes of the character at the location; none past the text.
std::optional<QVariantMap> attributesAt(const SectionTextViewProtocol &textView, qsizetype location) {
    const auto textStorage = textView.getTextStorage();
    if (location < 0 || location >= textStorage->length())
        return std::nullopt;
    return textStorage->attributes(location);
}

bool carries(const QVariantMap &attributes, Key key) {
    // A missing key yields an invalid variant, so a key that is absent and one stored without a
    // value are treated alike.
    return attributes.value(rawValue(key)).isValid();
}

/// Ends a tap on a character that carries `key` by showing there what `show`
/// shows; false, changing nothing, for a character without it.
bool answerAttachmentTap(SectionTextViewEditor &editor, qsizetype location, Key key,
                         void (SectionTextViewProtocol::*show)(qsizetype)) {
    SectionTextViewProtocol &textView = editor.requireSectionTextView();
    const auto attributes = attributesAt(textView, location);
    if (!attributes || !carries(*attributes, key))
        return false;
    // Both flags are down before the text view shows anything, so code that runs as part of
    // showing finds no tap in progress.
    editor.handlingURLTap = false;
    editor.handlingAttachmentTap = false;
    (textView.*show)(location);
    return true;
}

/// Whether the checkbox may click: the shared preference, read through the
/// preferences every text change of the editor uses; a missing value (or no
/// provider at all) counts as yes.
bool playsInterfaceSounds() {
    const std::shared_ptr<TransformPreferences> preferences = TransformContext().preferences();
    return !preferences || preferences->boolValue(QStringLiteral("playInterfaceSounds")).value_or(true);
}

// Has two levels of absence: an empty optional means no sound was chosen yet, while a null pointer
// inside it means the choice is silence. The static makes one choice serve every editor.
std::optional<std::shared_ptr<platform::InterfaceSound>> &checkboxSoundStorage() {
    static std::optional<std::shared_ptr<platform::InterfaceSound>> sound;
    return sound;
}

} // namespace

// Looks up the default sound on first use. A failed lookup is stored as a null pointer, so it is
// not tried again and callers have to check the result.
std::shared_ptr<platform::InterfaceSound> SectionTextViewEditor::checkboxSound() {
    auto &sound = checkboxSoundStorage();
    if (!sound) {
        std::shared_ptr<platform::InterfaceSound> made = platform::SystemSound::named(QStringLiteral("Tink"));
        if (made)
            made->setVolume(0.2f);
        sound = made;
    }
    return *sound;
}

void SectionTextViewEditor::setCheckboxSound(std::shared_ptr<platform::InterfaceSound> checkboxSound) {
    // Passing null fills the optional with a null pointer, so the checkbox stays silent and the
    // default is not loaded.
    checkboxSoundStorage() = std::move(checkboxSound);
}

// The keys are tried in a fixed order, so a character that carries both an attachment and a
// reminder is handled as an attachment. The alternative flag matters for attachments alone, where
// it picks the preview over the info.
bool SectionTextViewEditor::handleInteractionWithToken(qsizetype atCharacterLocation, bool useAlternative) {
    SectionTextViewProtocol &textView = requireSectionTextView();
    const auto attributes = attributesAt(textView, atCharacterLocation);
    if (!attributes)
        return false;
    // Cleared for any location inside the text, even when no key matches below and the result is
    // false.
    handlingURLTap = false;
    handlingAttachmentTap = false;
    if (carries(*attributes, Key::attachment)) {
        if (useAlternative)
            textView.showFileAttachmentPreview(atCharacterLocation);
        else
            textView.showFileAttachmentInfo(atCharacterLocation);
    } else if (carries(*attributes, Key::tag)) {
        textView.showInfoForTag(atCharacterLocation);
    } else if (carries(*attributes, Key::reminder)) {
        textView.showReminderEditor(atCharacterLocation);
    } else if (carries(*attributes, Key::person)) {
        textView.showInfoForPerson(atCharacterLocation);
    } else {
        return false;
    }
    return true;
}

bool SectionTextViewEditor::showInfoForFileAttachment(qsizetype atCharacterLocation) {
    return answerAttachmentTap(*this, atCharacterLocation, Key::attachment, &SectionTextViewProtocol::showFileAttachmentInfo);
}

bool SectionTextViewEditor::showInfoForReminderAttachment(qsizetype atCharacterLocation) {
    return answerAttachmentTap(*this, atCharacterLocation, Key::reminder, &SectionTextViewProtocol::showReminderEditor);
}

bool SectionTextViewEditor::showPreviewOfFileAttachment(qsizetype atCharacterLocation) {
    return answerAttachmentTap(*this, atCharacterLocation, Key::attachment, &SectionTextViewProtocol::showFileAttachmentPreview);
}

// Accepts the tap when the character is a list marker and its checklist attribute holds a map;
// anything else returns false with the text and the flags untouched.
bool SectionTextViewEditor::toggleCheckboxTextAttachment(qsizetype atCharacterLocation) {
    SectionTextViewProtocol &textView = requireSectionTextView();
    const auto attributes = attributesAt(textView, atCharacterLocation);
    const QString checklistKey = rawValue(ParagraphStyle::AttributeKey::checklist);
    if (!attributes || !carries(*attributes, Key::listMarker) ||
        attributes->value(checklistKey).typeId() != QMetaType::QVariantMap)
        return false;
    handlingURLTap = false;
    handlingAttachmentTap = false;
    addParagraphEdits(platform::Range(atCharacterLocation, 0));
    // This is a copy, so the change takes effect when the map is written back below. Its other
    // entries go back unchanged.
    QVariantMap checklist = attributes->value(checklistKey).toMap();
    const QVariant checked = checklist.value(QStringLiteral("isChecked"));
    // A missing or non-boolean entry counts as unchecked: the first tap stores true, the next one
    // false.
    checklist.insert(QStringLiteral("isChecked"), checked.typeId() == QMetaType::Bool ? !checked.toBool() : true);
    const auto textStorage = textView.getTextStorage();
    // Written over the whole paragraph, not just the marker, so that its characters agree on the
    // checked state.
    textStorage->addAttribute(checklistKey, checklist,
                              platform::paragraphRange(textStorage->string(), atCharacterLocation));
    if (playsInterfaceSounds())
        if (const auto sound = checkboxSound())
            sound->play();
    // Measured before the refresh, to be compared with the height after it. The delegate is also
    // locked once here, so the same object gets both calls.
    const qreal height = textHeight();
    const auto delegate = m_delegate.lock();
    if (delegate)
        delegate->sectionTextViewEditorWillRefreshText(*this);
    refreshWithDefaultContext();
    if (delegate)
        delegate->textWasEdited(*this, false, textHeight() != height);
    return true;
}

// Changes nothing: it reports whether the character belongs to a widget, and a location outside
// the text gives false.
bool SectionTextViewEditor::ignoreTextWidgetInteration(qsizetype atCharacterLocation) const {
    const auto attributes = attributesAt(requireSectionTextView(), atCharacterLocation);
    return attributes && attributes->value(WidgetAttributeName::widgetType).isValid();
}

} // namespace ondrix
