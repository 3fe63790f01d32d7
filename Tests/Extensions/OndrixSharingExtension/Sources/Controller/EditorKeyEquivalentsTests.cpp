#include "Sources/Controller/EditorKeyEquivalents.h"

#include <QKeyEvent>
#include "Models/InlineStyle.h"
#include "ShareHarness.h"
#include "Editing/SectionTextViewEditor.h"

using namespace ondrix;
using namespace sharetests;
using Keys = EditorKeyEquivalents;
using Command = EditorKeyEquivalents::Command;

// The system's chords in this platform's keys: Command→Ctrl, Option→Alt,
// Control→Meta, exact modifiers, the character at its Shift level.
TEST(EditorKeyEquivalentsTests, ChordsMatchExactlyOneRow) {
    const struct {
        Qt::KeyboardModifiers modifiers;
        const char *character;
        std::optional<Command> command;
    } cases[] = {
        {Qt::ControlModifier | Qt::MetaModifier, "0", Command::bodyStyle},
        {Qt::ControlModifier | Qt::MetaModifier, "1", Command::heading1},
        {Qt::ControlModifier | Qt::MetaModifier, "5", Command::preformatted},
        {Qt::ControlModifier | Qt::ShiftModifier, "I", Command::numberedList},
        {Qt::ControlModifier | Qt::ShiftModifier, "C", Command::checklist},
        {Qt::ControlModifier | Qt::MetaModifier, "c", Command::checkedItems},
        {Qt::ControlModifier, "]", Command::increaseIndentation},
        {Qt::ControlModifier, "[", Command::decreaseIndentation},
        {Qt::ControlModifier, "b", Command::bold},
        {Qt::ControlModifier, "i", Command::italic},
        {Qt::ControlModifier, "u", Command::underline},
        {Qt::ControlModifier, "l", Command::fixedWidth},
        {Qt::ControlModifier | Qt::ShiftModifier, "X", Command::strikethrough},
        {Qt::ControlModifier | Qt::MetaModifier, "=", Command::superscript},
        {Qt::ControlModifier | Qt::MetaModifier, "+", Command::superscript},
        {Qt::ControlModifier | Qt::MetaModifier, "-", Command::subscriptStyle},
        {Qt::ControlModifier | Qt::ShiftModifier, "T", Command::tag},
        {Qt::ControlModifier | Qt::ShiftModifier, "P", Command::person},
        {Qt::ControlModifier | Qt::ShiftModifier, "_", Command::bulletedList},
        {Qt::ControlModifier | Qt::KeypadModifier, "b", Command::bold},   // the keypad flag does not count
        {Qt::ControlModifier | Qt::AltModifier, "b", std::nullopt},      // an extra modifier matches nothing
        {Qt::ControlModifier, "B", std::nullopt},
        {Qt::NoModifier, "b", std::nullopt},
        {Qt::ControlModifier | Qt::ShiftModifier, "U", std::nullopt},    // the share controller's own
    };
    for (const auto &c : cases) {
        const auto row = Keys::match(c.modifiers, QString::fromLatin1(c.character));
        EXPECT_EQ(row ? std::optional<Command>(row->command) : std::nullopt, c.command) << c.character;
    }
    EXPECT_EQ(Keys::bodyRows().size(), 23);
}

TEST(EditorKeyEquivalentsTests, KeyEventsGiveTheCharacterAtTheirShiftLevel) {
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        const char *text;
        const char *character;
    } cases[] = {
        {Qt::Key_B, Qt::ControlModifier, "\x02", "b"},
        {Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier, "\x09", "I"},
        {Qt::Key_Return, Qt::ControlModifier, "\r", "\r"},
        {Qt::Key_Period, Qt::ControlModifier, ".", "."},
        {Qt::Key_Space, Qt::AltModifier, " ", " "},
        {Qt::Key_BracketRight, Qt::ControlModifier, "]", "]"},
    };
    for (const auto &c : cases) {
        const QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers, QString::fromLatin1(c.text));
        EXPECT_EQ(Keys::characterIgnoringModifiers(event), QString::fromLatin1(c.character)) << c.character;
    }
}

TEST(EditorKeyEquivalentsTests, BodyChordsRunTheirCommandOrReachTheController) {
    ShareHarness harness;
    harness.start({textItem(QStringLiteral("x"))});
    harness.chooseSeededNote();
    harness.body->setIsFirstResponder(true);
    harness.body->setSelectedRange(platform::Range(0, 5));
    SectionTextViewController &text = *harness.controller->textViewController();

    int resets = 0;
    EXPECT_TRUE(Keys::performBodyKeyEquivalent(Qt::ControlModifier, QStringLiteral("b"), true, text, harness.controller.get(), [&] { ++resets; }));
    EXPECT_EQ(resets, 0);
    EXPECT_TRUE(text.sectionTextViewEditor()->inlineStyles(platform::Range(0, 5)).contains(InlineStyle::bold));
    EXPECT_EQ(harness.controller->state(), ShareViewController::State::dirty);
    EXPECT_EQ(text.numberOfTypingAttributeOverrides(), 0);

    EXPECT_TRUE(Keys::performBodyKeyEquivalent(Qt::ControlModifier | Qt::ShiftModifier, QStringLiteral("C"), true, text,
                                               harness.controller.get(), [&] { ++resets; }));
    EXPECT_EQ(resets, 1);

    // Read-only: nothing runs and the controller is not asked.
    EXPECT_FALSE(Keys::performBodyKeyEquivalent(Qt::ControlModifier, QStringLiteral("."), false, text, harness.controller.get()));
    EXPECT_EQ(harness.context->completions(), 0);
    // No row: the share controller gets it (Command-"." cancels).
    EXPECT_FALSE(Keys::performBodyKeyEquivalent(Qt::ControlModifier | Qt::AltModifier, QStringLiteral("b"), true, text, harness.controller.get()));
    EXPECT_TRUE(Keys::performBodyKeyEquivalent(Qt::ControlModifier, QStringLiteral("."), true, text, harness.controller.get()));
    EXPECT_EQ(harness.context->completions(), 1);
}

TEST(EditorKeyEquivalentsTests, ControllerChords) {
    ShareHarness harness;
    harness.start({textItem(QStringLiteral("Shared"))});
    harness.chooseSeededNote();
    EXPECT_FALSE(harness.port->dot);
    EXPECT_TRUE(harness.controller->performKeyEquivalent(Qt::ControlModifier | Qt::ShiftModifier, QStringLiteral("U")));
    EXPECT_TRUE(harness.port->dot);
    EXPECT_EQ(harness.controller->state(), ShareViewController::State::dirty);
    EXPECT_TRUE(harness.controller->performKeyEquivalent(Qt::ControlModifier, QStringLiteral("\r")));
    EXPECT_TRUE(harness.controller->hasInsertedContent());
    EXPECT_TRUE(harness.controller->performKeyEquivalent(Qt::AltModifier, QStringLiteral(" ")));
    EXPECT_TRUE(harness.controller->performKeyEquivalent(Qt::MetaModifier, QStringLiteral("1")));
    EXPECT_EQ(harness.destinationMenus, 2);
    EXPECT_FALSE(harness.controller->performKeyEquivalent(Qt::ControlModifier, QStringLiteral("k")));
    EXPECT_EQ(harness.context->completions(), 0);
}
