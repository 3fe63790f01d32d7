#include <QLineEdit>
#include <QScrollBar>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include "OndrixMacEditor/TextEditor/TitleTextView.h"
#include "Sources/OndrixMacEditor/TextEditor/SectionTextViewCommandTestSupport.h"

using namespace commandtest;
using platform::Range;

namespace {

/// Notes each selection change with whether a move to the start of a unit ran.
class CaretRecordingEditor final : public CommandRecordingEditor {
public:
    QList<bool> movingFlags;
    Range handleSelectionChange(Range from, Range to) override {
        movingFlags.append(view && view->movingToBeginningOfTextUnit());
        return SectionTextViewEditor::handleSelectionChange(from, to);
    }
};

/// A body view, a plain field and a title view, in that focus order.
struct CaretWindow {
    QWidget window;
    SectionTextView *body = new SectionTextView(&window);
    QLineEdit *field = new QLineEdit(&window);
    TitleTextView *title = new TitleTextView(&window);
    std::shared_ptr<CommandRecordingEditor> editor = std::make_shared<CommandRecordingEditor>();
    std::shared_ptr<SectionController> controller;

    explicit CaretWindow(const QStringList &paragraphs) {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(body);
        layout->addWidget(field);
        layout->addWidget(title);
        window.resize(400, 500);
        window.show();
        QApplication::setActiveWindow(&window);
        body->setSectionTextViewEditor(editor);
        editor->view = body;
        controller = SectionController::withSection(texteditortest::bodyNote(paragraphs), nullptr);
        editor->setSectionController(controller);
        controller->populateTextViewWithViewSection();
        title->setString(QStringLiteral("Title"));
        title->setSelectedTextRange(Range(3, 0));
        body->setFocus();
        texteditortest::QtSession::settle();
    }
};

} // namespace

TEST(SectionTextViewCaret, MovingDownFromTheEndGoesToTheStartOfTheNextTextView) {
    struct Case {
        QStringList paragraphs;
        Range selection;
        bool leaves;
    };
    const QList<Case> cases{
        {{QString()}, Range(0, 0), true},                             // an empty note
        {{QStringLiteral("abc")}, Range(3, 0), true},                 // the caret at the end
        {{QStringLiteral("abc"), QStringLiteral("de")}, Range(1, 0), false},
    };
    for (const Case &c : cases) {
        CaretWindow window(c.paragraphs);
        window.body->setSelectedRange(c.selection);
        window.body->doCommand(QStringLiteral("moveDown"));
        texteditortest::QtSession::settle();
        EXPECT_EQ(window.title->hasFocus(), c.leaves) << c.paragraphs.join(u'|').toStdString();
        EXPECT_FALSE(window.field->hasFocus()) << "a plain field is skipped";
        if (c.leaves)
            EXPECT_EQ(window.title->selectedTextRange(), Range(0, 0));
        else
            EXPECT_EQ(window.body->selectedRange(), Range(5, 0));
    }
}

TEST(SectionTextViewCaret, AMoveToTheStartOfAUnitIsVisibleToTheEditorOnlyWhileItRuns) {
    auto editor = std::make_shared<CaretRecordingEditor>();
    SectionTextView view;
    view.resize(400, 300);
    view.show();
    view.setSectionTextViewEditor(editor);
    editor->view = &view;
    auto controller = SectionController::withSection(texteditortest::bodyNote({QStringLiteral("first line"), QStringLiteral("second")}), nullptr);
    editor->setSectionController(controller);
    controller->populateTextViewWithViewSection();
    for (const char *command : {"moveToBeginningOfLine", "moveToBeginningOfParagraph", "moveToBeginningOfDocument"}) {
        view.setSelectedRange(Range(15, 0));
        editor->movingFlags.clear();
        ASSERT_TRUE(view.doCommand(QString::fromLatin1(command)));
        ASSERT_FALSE(editor->movingFlags.isEmpty()) << command;
        EXPECT_TRUE(editor->movingFlags.first()) << command;
        EXPECT_FALSE(view.movingToBeginningOfTextUnit()) << command;
    }
    view.setSelectedRange(Range(15, 0));
    view.doCommand(QStringLiteral("moveToBeginningOfParagraph"));
    EXPECT_EQ(view.selectedRange(), Range(11, 0));
    editor->movingFlags.clear();
    view.doCommand(QStringLiteral("moveLeft"));
    EXPECT_EQ(editor->movingFlags, QList<bool>{false});
}

TEST(SectionTextViewCaret, PageKeysNeitherScrollNorMoveTheCaret) {
    QStringList paragraphs;
    for (int index = 0; index < 80; ++index)
        paragraphs.append(QStringLiteral("line %1").arg(index));
    CommandSession session(paragraphs);
    session.view->setSelectedRange(Range(20, 0));
    session.view->verticalScrollBar()->setValue(session.view->verticalScrollBar()->maximum() / 2);
    const int scrolled = session.view->verticalScrollBar()->value();
    ASSERT_GT(scrolled, 0);
    for (const int key : {Qt::Key_PageDown, Qt::Key_PageUp}) {
        QKeyEvent press(QEvent::KeyPress, key, {});
        QCoreApplication::sendEvent(session.view.get(), &press);
    }
    for (const char *action : {"scrollPageUp:", "scrollPageDown:", "pageUp:", "pageDown:"})
        EXPECT_TRUE(session.view->performAction(QString::fromLatin1(action)));
    EXPECT_EQ(session.view->verticalScrollBar()->value(), scrolled);
    EXPECT_EQ(session.view->selectedRange(), Range(20, 0));
}
