#pragma once
// Types a script on a session's headless view the way the on-screen view
// reports keystrokes to the editor: "⏎" is a return, "⌫" a backspace, a
// space asks whether to rebuild, anything else is typed as is.
#include "Modules/Library/Controllers/SectionList/SectionControllerTestSupport.h"

namespace sectioncontrollertest {

/// Starts at `location` with the typing attributes the text there gives.
inline void typeScript(Session &session, qsizetype location, const QString &script) {
    session.view->setSelectedRange(platform::Range(location, 0));
    session.editor->updateTypingAttributesBasedOnSelection();
    for (const QChar character : script) {
        if (character == QChar(0x23CE)) {
            session.view->insertText(QStringLiteral("\n"));
            session.editor->handleNewLineInsertion();
        } else if (character == QChar(0x232B)) {
            session.view->deleteBackward();
        } else if (character == u' ') {
            session.view->insertText(QStringLiteral(" "));
            session.editor->handleSpaceInsertion();
        } else {
            session.view->insertText(QString(character));
        }
    }
}

/// The stored note's paragraphs as text and style.
inline QList<std::pair<QString, ParagraphStyle>> storedParagraphs(const Session &session) {
    QList<std::pair<QString, ParagraphStyle>> result;
    for (const Paragraph &paragraph : session.database->stored.value("N1").paragraphs())
        result.append({paragraph.contentText().string(), paragraph.paragraphStyle()});
    return result;
}

} // namespace sectioncontrollertest
