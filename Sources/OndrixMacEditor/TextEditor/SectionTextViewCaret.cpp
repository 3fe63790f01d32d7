#include <QTextCursor>
#include "OndrixMacEditor/TextEditor/SectionTextView.h"
#include "Platform/Values/AttributedString.h"

// Caret movement in the body editor: the caret leaves the body at its end
// for the next text view, the editor can tell a move to the start of a unit
// is running, and the page actions do nothing.

namespace ondrix {

using platform::Range;

bool SectionTextView::doCommand(const QString &name) {
    static const QHash<QString, void (SectionTextView::*)()> sectionTextViewCaretCommands{
        {QStringLiteral("moveDown"), &SectionTextView::moveDown},
        {QStringLiteral("moveToBeginningOfLine"), &SectionTextView::moveToBeginningOfLine},
        {QStringLiteral("moveToBeginningOfParagraph"), &SectionTextView::moveToBeginningOfParagraph},
        {QStringLiteral("moveToBeginningOfDocument"), &SectionTextView::moveToBeginningOfDocument},
        {QStringLiteral("scrollPageUp"), &SectionTextView::scrollPageUp},
        {QStringLiteral("scrollPageDown"), &SectionTextView::scrollPageDown},
        {QStringLiteral("pageUp"), &SectionTextView::pageUp},
        {QStringLiteral("pageDown"), &SectionTextView::pageDown},
    };
    const auto found = sectionTextViewCaretCommands.constFind(name);
    if (found != sectionTextViewCaretCommands.cend()) {
        (this->*found.value())();
        return true;
    }
    return MirroredTextView::doCommand(name);
}

void SectionTextView::moveDown() {
    // Only the location counts: a selection starting at the end leaves too.
    if (selectedTextRange().location != textStorage()->length()) {
        MirroredTextView::moveDown();
        return;
    }
    if (MirroredTextView *next = neighbourTextView(false)) {
        next->setFocus(Qt::OtherFocusReason);
        next->moveToBeginningOfDocument();
    }
}

void SectionTextView::moveToBeginningOfLine() {
    m_movingToBeginningOfTextUnit = true;
    move(QTextCursor::StartOfLine, false);
    m_movingToBeginningOfTextUnit = false;
    // Downstream: the caret stays at the start of the line it moved to.
    setSelectedRange(selectedTextRange());
}

void SectionTextView::moveToBeginningOfParagraph() {
    m_movingToBeginningOfTextUnit = true;
    move(QTextCursor::StartOfBlock, false);
    m_movingToBeginningOfTextUnit = false;
}

void SectionTextView::moveToBeginningOfDocument() {
    m_movingToBeginningOfTextUnit = true;
    MirroredTextView::moveToBeginningOfDocument();
    m_movingToBeginningOfTextUnit = false;
}

} // namespace ondrix
