#include <gtest/gtest.h>
#include "Sources/OndrixMacEditor/TextEditor/TextEditorTestSupport.h"

// The same scripted sessions played into the headless view and the Qt view:
// after every step both hold the same text, and the Qt view's layout copy
// equals its text.

using namespace texteditortest;
using platform::Range;

namespace {

struct ParityStep {
    enum class Kind { type, select, commit, deleteBackward, deleteForward, newline };
    Kind kind;
    QString text;
    Range range{0, 0};
};

void parityPlay(const ParityStep &step, QtSession &qt, HeadlessSession &headless) {
    auto &view = *headless.editing.view;
    switch (step.kind) {
    case ParityStep::Kind::type:
        qt.type(step.text);
        // As the Qt view reports keystrokes to the editor: a space asks
        // whether its paragraph is rebuilt.
        for (const QChar character : step.text) {
            view.insertText(QString(character));
            if (character == QLatin1Char(' '))
                headless.editing.editor->handleSpaceInsertion();
            view.runMainQueue();
        }
        break;
    case ParityStep::Kind::commit:
        qt.commit(step.text);
        view.insertText(step.text);
        break;
    case ParityStep::Kind::select:
        qt.select(step.range);
        view.changeSelection(step.range);
        break;
    case ParityStep::Kind::deleteBackward:
        qt.key(Qt::Key_Backspace);
        view.deleteBackward();
        break;
    case ParityStep::Kind::deleteForward:
        qt.key(Qt::Key_Delete);
        if (view.selectedRange().length == 0)
            view.changeSelection(Range(view.selectedRange().location, 1));
        view.deleteBackward();
        break;
    case ParityStep::Kind::newline:
        qt.key(Qt::Key_Return);
        view.insertText(QStringLiteral("\n"));
        headless.editing.editor->handleNewLineInsertion();
        break;
    }
    view.runMainQueue();
}

} // namespace

TEST(TextViewParity, ScriptedSessionsLeaveBothViewsWithTheSameText) {
    using K = ParityStep::Kind;
    const QList<QList<ParityStep>> sessions{
        // Typing, selecting and replacing, deleting.
        {{K::select, {}, Range(5, 0)},
         {K::type, QStringLiteral("xyz"), {}},
         {K::deleteBackward, {}, {}},
         {K::select, {}, Range(0, 5)},
         {K::type, QStringLiteral("Q"), {}},
         {K::deleteForward, {}, {}},
         {K::select, {}, Range(10, 0)},
         {K::deleteBackward, {}, {}},
         {K::deleteBackward, {}, {}}},
        // Input-method commits, into a selection and at a caret.
        {{K::select, {}, Range(7, 0)},
         {K::commit, QStringLiteral("日本語"), {}},
         {K::select, {}, Range(0, 3)},
         {K::commit, QStringLiteral("é"), {}},
         {K::commit, QStringLiteral("ab"), {}},
         {K::deleteBackward, {}, {}}},
        // Across paragraphs: a selection over a paragraph break, then typing.
        {{K::select, {}, Range(12, 8)}, {K::deleteBackward, {}, {}}, {K::type, QStringLiteral("joined"), {}}, {K::deleteBackward, {}, {}}},
        // A new paragraph and words with spaces typed into it: they stay in
        // the new paragraph, however its spaces have it rebuilt.
        {{K::select, {}, Range(15, 0)},
         {K::newline, {}, {}},
         {K::type, QStringLiteral("a new line"), {}},
         {K::deleteBackward, {}, {}},
         {K::select, {}, Range(16, 3)},
         {K::commit, QStringLiteral("x"), {}}},
    };
    const QStringList finalTexts{QStringLiteral("Qy paragph\nsecond one\nthird"), QString(), QString(),
                                 QStringLiteral("first paragraph\nxew lin\nsecond one\nthird")};
    for (qsizetype number = 0; number < sessions.size(); ++number) {
        const Section note = bodyNote({QStringLiteral("first paragraph"), QStringLiteral("second one"), QStringLiteral("third")});
        QtSession qt(note);
        HeadlessSession headless(note);
        ASSERT_EQ(qt.text(), headless.text());
        const QList<ParityStep> &steps = sessions.at(number);
        for (qsizetype index = 0; index < steps.size(); ++index) {
            parityPlay(steps.at(index), qt, headless);
            EXPECT_EQ(qt.text(), headless.text()) << "session " << number << " step " << index;
            EXPECT_EQ(qt.view->selectedRange(), headless.editing.view->selectedRange())
                << "session " << number << " step " << index;
            EXPECT_TRUE(qt.view->mirror().matchesModel()) << "session " << number << " step " << index;
        }
        EXPECT_EQ(qt.view->mirrorMismatchCount(), 0);
        if (!finalTexts.at(number).isEmpty()) {
            EXPECT_EQ(qt.text().toStdString(), finalTexts.at(number).toStdString());
        }
    }
}
