/*
 * Edits a note's title as plain text and decides which keys and clicks stay in it. Typed text
 * arrives in insertText, which diverts line breaks, tabs and the share shortcut, and lets
 * detectTextActions consume a space. Changes are reported through reportChange, which resizes the
 * frame before the controller hears of them. The end of editing is signalled by didEndEditing,
 * normally when the focus leaves. Arrow keys at the ends of the text and clicks beside it are
 * passed on to neighbouring views.
 */
#include "OndrixMacEditor/TextEditor/TitleTextView.h"
#include <QInputMethodEvent>
#include <QMouseEvent>
#include <algorithm>
#include "OndrixMacEditor/TextEditor/KeyBindings.h"
#include "OndrixMacEditor/TextEditor/TextDocumentMirror.h"
#include "OndrixMacEditor/TextEditor/TextViewFrameView.h"
#include "OndrixMacEditor/Themes/MacTheme.h"
#include "OndrixMacEditor/Themes/ThemeManager.h"
#include "OndrixMacEditor/ThemedDrawing.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/TextStyles/Color.h"
#include "Platform/TextStyles/TextAttributeName.h"
#include "Platform/Values/AttributedString.h"
#include "TextTransformation/Actions/HighlightActionTransformer.h"
#include "TextTransformation/Actions/TextAction.h"
#include "TextTransformation/Actions/TextCommand.h"

namespace ondrix {

using platform::Range;

TitleTextView::TitleTextView(QWidget *parent) : MirroredTextView(parent) {
    setRichText(false);
    setTextContainerInset(QSizeF(0, 0));
}

platform::UserDefaults &TitleTextView::defaults() const {
    return m_defaults ? *m_defaults : platform::UserDefaults::standard();
}

QStringList TitleTextView::acceptableDragTypes() const {
    if (!sectionIsSelected)
        return {};
    return {QStringLiteral("text/uri-list"), QStringLiteral("text/rtf"), QStringLiteral("com.apple.flat-rtfd"),
            QStringLiteral("text/html"), QStringLiteral("text/plain")};
}

// The frame is invalidated first, so a controller that lays out in its callback already gets the
// new height.
void TitleTextView::reportChange() {
    if (titleFrameView)
        titleFrameView->invalidateIntrinsicContentSize();
    if (titleTextDidChange)
        titleTextDidChange(true);
}

void TitleTextView::insertText(const QString &text, Range replacementRange) {
    // Only a non-breaking space typed with Alt alone opens the chooser; one that arrives in any
    // other way is inserted as text.
    if (text == QString(QChar(0x00A0)) && currentEventIsKeyDown() &&
        KeyBindings::isExactly(currentModifiers(), Qt::AltModifier)) {
        if (destinationMenuHandler)
            destinationMenuHandler();
        return;
    }
    if (text == QLatin1String("\n") || text == QLatin1String("\t")) {
        insertLineBreak();
        return;
    }
    // When an action was replaced, the space that triggered it is consumed and not inserted.
    if (text == QLatin1String(" ") && detectTextActions())
        return;
    MirroredTextView::insertText(text, replacementRange);
    invalidateIntrinsicContentSize();
    reportChange();
}

void TitleTextView::insertLineBreak() {
    // Must be set before the focus is cleared: focusOutEvent runs inside clearFocus and emits
    // didEndEditing, whose receivers read the flag. It is lowered again below, so a later loss of
    // focus by a click does not look like Return.
    m_didEndEditingUsingReturn = true;
    // Giving up the focus ends editing; the controller reads the flag then.
    if (window() && hasFocus()) {
        clearFocus();
    } else if (window() && window()->focusWidget() == this) {
        // A window that nothing activated (no window manager runs) still
        // takes keys into its focus widget, but giving that up sends no
        // focus-out: editing is ended here instead.
        clearFocus();
        emit didEndEditing();
    }
    m_didEndEditingUsingReturn = false;
}

void TitleTextView::deleteBackward() {
    MirroredTextView::deleteBackward();
    reportChange();
}

// Reported for each input method event, so text still being composed also resizes the frame.
void TitleTextView::inputMethodEvent(QInputMethodEvent *event) {
    MirroredTextView::inputMethodEvent(event);
    reportChange();
}

// Copying leaves the text as it was; other commands count as a change.
void TitleTextView::didRunPasteboardCommand(const QString &command) {
    if (command != QLatin1String("copy"))
        reportChange();
}

// Returns true only when some action was replaced. Highlighting returns false, so the space that
// led here is still inserted.
bool TitleTextView::detectTextActions() {
    if (!shouldReplaceTextActions) {
        if (shouldHighlightTextActions)
            highlightTextActions();
        return false;
    }
    QList<TextAction> actions = TextAction::parse(string());
    if (actions.isEmpty())
        return false;
    // Works from the last action to the first, because the ranges refer to the unreplaced text.
    // With actions at 2 and 10, replacing the one at 10 first leaves the range at 2 valid, even if
    // the output has another length.
    std::stable_sort(actions.begin(), actions.end(), [](const TextAction &a, const TextAction &b) {
        return a.range.location > b.range.location;
    });
    QString replaced = string();
    bool didReplace = false;
    for (const TextAction &action : actions) {
        const std::optional<TextCommand> command = TextCommand::from(action);
        // An action without a command keeps its text and does not count as replaced.
        if (!command)
            continue;
        const QString output = command->execute();
        ORVEX_LOG_VERBOSE(QStringLiteral("Action: ") + replaced.mid(action.range.location, action.range.length) +
                          QStringLiteral(", Command: ") + command->action() + QStringLiteral(", Output: ") + output);
        replaced.replace(action.range.location, action.range.length, output);
        didReplace = true;
    }
    setString(replaced);
    invalidateIntrinsicContentSize();
    reportChange();
    return didReplace;
}

void TitleTextView::highlightTextActions() {
    const QList<TextAction> actions = TextAction::parse(string(), HighlightActionTransformer::regularExpression());
    if (actions.isEmpty())
        return;
    // The colours are prepared on a copy, so the storage is written once and stays untouched when
    // there is no theme.
    platform::MutableAttributedString copy(*textStorage());
    // Clears the colour from the whole text first, so characters that no longer belong to an
    // action lose their accent.
    copy.removeAttribute(platform::TextAttributeName::foregroundColor, copy.wholeRange());
    const auto theme = ThemeManager::shared().theme();
    if (!theme)
        return;
    const QColor accent = toQColor(theme->accentColor());
    const auto color = platform::Color::deviceRGB(accent.redF(), accent.greenF(), accent.blueF(), accent.alphaF());
    for (const TextAction &action : actions)
        copy.addAttribute(platform::TextAttributeName::foregroundColor, QVariant::fromValue(color), action.range);
    // Replacing the whole storage can disturb the selection, so it is read before and put back
    // after.
    const Range selection = selectedTextRange();
    textStorage()->setAttributedString(copy);
    setSelectedTextRange(selection);
    textStorageDidChange();
}

// The identifier and the two flags are read afresh on each call, so changing one of them affects
// the next answer without further notice.
bool TitleTextView::textCheckingSwitch(TextViewPreference preference) const {
    return m_textCheckingSwitches.value(preference, {identifier, isUsedInPrototype, spellCheckIsAllowed}, defaults());
}

void TitleTextView::setTextCheckingSwitch(TextViewPreference preference, bool enabled) {
    m_textCheckingSwitches.setValue(preference, enabled, {identifier, isUsedInPrototype, spellCheckIsAllowed},
                                    defaults());
}

void TitleTextView::focusInEvent(QFocusEvent *event) {
    MirroredTextView::focusInEvent(event);
    // Must be set before the switch is read below, since the flag is part of what decides the
    // value.
    spellCheckIsAllowed = true;
    // The stored value is applied without being stored again.
    m_textCheckingSwitches.give(TextViewPreference::continuousSpellChecking,
                                textCheckingSwitch(TextViewPreference::continuousSpellChecking));
}

// Emitted for any loss of focus, including the one that insertLineBreak causes.
void TitleTextView::focusOutEvent(QFocusEvent *event) {
    MirroredTextView::focusOutEvent(event);
    emit didEndEditing();
}

// The caret enters at the nearer edge: the end of the view before, or the beginning of the view
// after. Without a neighbour the focus stays here.
void TitleTextView::focusNeighbour(bool previous) {
    MirroredTextView *neighbour = neighbourTextView(previous);
    if (!neighbour)
        return;
    neighbour->setFocus(Qt::OtherFocusReason);
    if (previous)
        neighbour->moveToEndOfDocument();
    else
        neighbour->moveToBeginningOfDocument();
}

// Leaves the title only from a bare caret at 0, or at once when it is not editable; a selection
// starting at 0 is first handled by the base class.
void TitleTextView::moveUp() {
    const Range selection = selectedTextRange();
    if (!(selection.location == 0 && selection.length == 0) && isEditable()) {
        MirroredTextView::moveUp();
        return;
    }
    focusNeighbour(true);
}

// Compares the start of the selection with the length: in "ab" a caret at 2 leaves the title,
// while the selection from 0 to 2 is still handled by the base class.
void TitleTextView::moveDown() {
    if (selectedTextRange().location != textStorage()->length() && isEditable()) {
        MirroredTextView::moveDown();
        return;
    }
    focusNeighbour(false);
}

// The text must not be empty: the clamp's upper bound would be -1, below its lower one. Both
// callers check the length first.
std::pair<bool, QRectF> TitleTextView::glyphHit(QPointF atViewLocation) const {
    const qsizetype length = textStorage()->length();
    qsizetype index = characterIndex(atViewLocation, false);
    // A point after the last character can give an index equal to the length; with 5 characters, 5
    // becomes 4, the last glyph.
    index = std::clamp<qsizetype>(index, 0, length - 1);
    QRectF glyph = mirror().boundingRect(index).translated(textContainerOrigin());
    return {glyph.contains(atViewLocation), glyph};
}

void TitleTextView::mousePressEvent(QMouseEvent *event) {
    if (textStorage()->length() == 0) {
        MirroredTextView::mousePressEvent(event);
        return;
    }
    const QPointF point = event->position();
    const auto [onGlyph, glyph] = glyphHit(point);
    (void)onGlyph;
    // Allows a margin of 20 to each side and 5 above and below the nearest glyph: one spanning 100
    // to 110 across takes clicks from 80 to 130.
    if (glyph.adjusted(-20, -5, 20, 5).contains(point)) {
        MirroredTextView::mousePressEvent(event);
        return;
    }
    // With Shift or Control held, a click beside the text is swallowed: it neither changes the
    // selection nor reaches the views behind.
    if (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) {
        event->accept();
        return;
    }
    // Beside the text: the views behind the title take the click.
    event->ignore();
}

// The base class handles the double click when the title is empty, no handler is set or the
// handler declines. The length is tested first because glyphHit needs at least one character.
void TitleTextView::mouseDoubleClickEvent(QMouseEvent *event) {
    if (textStorage()->length() > 0 && doubleClickHandler && doubleClickHandler(glyphHit(event->position()).first))
        return;
    MirroredTextView::mouseDoubleClickEvent(event);
}

void TitleTextView::mouseMoveEvent(QMouseEvent *event) {
    // A drag that did not start a selection here belongs to the view behind.
    if (isTrackingMouseSelection())
        MirroredTextView::mouseMoveEvent(event);
    else
        event->ignore();
}

} // namespace ondrix
