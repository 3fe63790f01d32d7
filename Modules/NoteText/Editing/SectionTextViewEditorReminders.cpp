/*
 * Keeps reminder tokens in the text: icons whose characters carry reminder metadata and a token
 * identifier. New tokens are added at the end of a paragraph or made from the selection, and the
 * text view may then open the reminder editor on them. Existing tokens are found again by their
 * identifier, so they can be replaced or removed wherever they stand. That identifier is separate
 * from the reminder's own, and an update has to keep it.
 */
#include "Models/CalendarManagerReminder.h"
#include "Models/DocumentPart.h"
#include "Models/InlineMetadata.h"
#include "OrvexFoundation/Core/StringAttribute.h"
#include "OrvexFoundation/Text/RangeUtilities.h"
#include "OrvexFoundation/Text/StringUtilities.h"
#include "Platform/Text/StringUtilities.h"
#include "Platform/Values/AttributedString.h"
#include "Editing/SectionTextViewEditor.h"
#include "Editing/SectionTextViewEditorDelegate.h"
#include "Editing/SectionTextViewProtocol.h"
#include "TextTransformation/StyleSheets/SectionStyleSheet.h"
#include "TextTransformation/Tokens/AttachmentTransformer.h"

namespace ondrix {

namespace {

/// A reminder title is the last tab-separated piece of the selected text (a
/// list item's number stays out), trimmed and on one line.
QString reminderTitleFromSelectedText(const QString &selected) {
    // "1.\tBuy milk" gives "Buy milk". Text without a tab is one piece, and splitting yields at
    // least one piece even for an empty string, so taking the last is valid.
    const QString last = selected.split(u'\t').constLast();
    const platform::Range trimmed = orvex::trimCharacterRange(last, platform::wholeRange(last),
                                                             AttachmentTransformer::isAttachmentTrimCharacter);
    return orvex::asSingleLine(last.mid(trimmed.location, trimmed.length));
}

/// Whether a run is a reminder token of that token identifier.
std::function<bool(platform::Range, const InlineMetadata &)> isReminderToken(const QString &identifier) {
    // The identifier is captured by copy, so the returned function does not depend on the caller's
    // string. Metadata without a reminder payload is rejected before the comparison.
    return [identifier](platform::Range, const InlineMetadata &metadata) {
        const auto reminder = metadata.reminderPayload();
        return reminder && reminder->identifier == identifier;
    };
}

CalendarManagerReminder newReminderForToken() {
    CalendarManagerReminder reminder;
    reminder.setIdentifier(newRecordIdentifier());
    return reminder;
}

} // namespace

platform::AttributedString SectionTextViewEditor::reminderToken(const CalendarManagerReminder &reminder,
                                                                const QString &identifier) const {
    platform::MutableAttributedString token(m_sectionStyleSheet->reminderIcon(reminder));
    const orvex::StringAttribute metadata = InlineMetadata::reminder(reminder, identifier).stringAttributeValue();
    // The metadata spans the whole icon, so a lookup at any of its characters finds the reminder.
    // Building the token requires a style sheet, which supplies that icon.
    token.addAttribute(metadata.key(), metadata.value(), token.wholeRange());
    return token;
}

bool SectionTextViewEditor::addReminder(const std::optional<CalendarManagerReminder> &reminder,
                                        qsizetype toParagraphAtLocation, bool refreshTextView) {
    SectionTextViewProtocol &textView = requireSectionTextView();
    // When the paragraph offers no insertion point, the method returns before anything is recorded
    // or inserted.
    const auto end = endOfParagraphInsertionLocation(toParagraphAtLocation);
    if (!end)
        return false;
    addParagraphEdits(platform::Range(toParagraphAtLocation, 0));
    // An absent reminder is replaced by a new one with a fresh identifier. The token gets another
    // identifier of its own.
    const CalendarManagerReminder added = reminder.value_or(newReminderForToken());
    textView.getTextStorage()->replaceCharacters(platform::Range(*end, 0), reminderToken(added, newRecordIdentifier()));
    // Passing false leaves the refresh to the caller.
    if (refreshTextView)
        refreshWithDefaultContext();
    // A reminder that is not yet scheduled still needs input, so its editor opens right away;
    // others are inserted quietly.
    if (added.state() == CalendarManagerReminder::State::unscheduled)
        textView.showReminderEditor(*end);
    return true;
}

// Text that yields a title of three or more characters stays, and the token follows it. Otherwise
// the token replaces the selection: "a\tbc" is four characters long, but its title "bc" has two.
// The paragraph is looked up at the selection's last character, so a selected line feed does not
// lead to the next paragraph.
void SectionTextViewEditor::changeSelectionToReminder() {
    SectionTextViewProtocol &textView = requireSectionTextView();
    const platform::Range selection = textView.selectedRange();
    CalendarManagerReminder reminder = newReminderForToken();
    platform::Range tokenRange = selection;
    if (selection.length >= 3 && !selection.isNotFound()) {
        const QString string = textView.getTextStorage()->string();
        const platform::Range within = selection.intersection(platform::wholeRange(string));
        const QString title = reminderTitleFromSelectedText(string.mid(within.location, within.length));
        if (title.size() >= 3) {
            reminder.setTitle(title);
            // The selected text stays; the token follows it in its paragraph.
            const auto end = endOfParagraphInsertionLocation(std::max(selection.location, selection.end() - 1));
            // The zero length makes this an insertion that spares the selected text. If no
            // paragraph end is found, the token goes directly behind the selection.
            tokenRange = platform::Range(end.value_or(within.end()), 0);
        }
    }
    // The insertion below replaces whatever is selected, so this is what aims it.
    textView.setSelectedRange(tokenRange);
    insertReplacingSelection(reminderToken(reminder, newRecordIdentifier()));
    textView.showReminderEditor(tokenRange.location);
}

void SectionTextViewEditor::updateTextForReminderTag(const QString &withIdentifier,
                                                     const CalendarManagerReminder &newReminder) {
    // The new token is built with the old token identifier, so later updates and removals still
    // find it.
    replaceRuns(InlineMetadata::AttributeKey::reminder, isReminderToken(withIdentifier),
                [&](platform::Range) { return reminderToken(newReminder, withIdentifier); });
    refreshWithDefaultContext();
    // Both calls come after the refresh, so the delegate sees the finished text first as an edit
    // and then as a changed reminder.
    const auto delegate = m_delegate.lock();
    if (delegate) {
        delegate->textWasEdited(*this, false, true);
        delegate->sectionTextViewEditor(*this, newReminder, withIdentifier);
    }
}

void SectionTextViewEditor::removeFromTextReminderTag(const QString &withIdentifier) {
    // Uses the same identifier match as the update, but passes no replacement.
    updateText(InlineMetadata::AttributeKey::reminder, isReminderToken(withIdentifier), std::nullopt);
}

std::optional<qsizetype> SectionTextViewEditor::reminderCharacterLocation(QPointF forPointInTextContainer) const {
    return characterLocation(forPointInTextContainer, InlineMetadata::AttributeKey::reminder, true);
}

} // namespace ondrix
