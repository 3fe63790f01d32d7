#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include "OndrixMacEditor/TextEditor/TextViewFrameView.h"
#include "OndrixMacEditor/TextEditor/TitleTextView.h"
#include "Platform/Defaults/UserDefaults.h"

using namespace ondrix;
using platform::Range;

namespace {

/// A focused title in a window, its changes counted.
struct TitleWindow {
    QWidget window;
    TitleTextView *title = new TitleTextView;
    QLineEdit *other = nullptr;
    int changes = 0;
    int chooser = 0;
    QList<bool> endedUsingReturn;

    explicit TitleWindow(const QString &text) {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(title);
        title->setString(text);
        title->titleTextDidChange = [this](bool) { ++changes; };
        title->destinationMenuHandler = [this] { ++chooser; };
        QObject::connect(title, &TitleTextView::didEndEditing, [this] {
            endedUsingReturn.append(title->didEndEditingUsingReturn());
        });
        window.show();
        QApplication::setActiveWindow(&window);
        title->setFocus();
        QCoreApplication::processEvents();
    }
    void key(int key, Qt::KeyboardModifiers modifiers = {}, const QString &text = QString()) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
        QCoreApplication::sendEvent(title, &event);
    }
};

} // namespace

TEST(TitleTextView, ReturnAndTabEndEditingAndTheFlagIsSeenMeanwhile) {
    for (const int endingKey : {int(Qt::Key_Return), int(Qt::Key_Tab)}) {
        TitleWindow window(QStringLiteral("Groceries"));
        window.key(endingKey);
        EXPECT_EQ(window.title->string(), QStringLiteral("Groceries")) << "nothing is inserted";
        EXPECT_FALSE(window.title->hasFocus()) << "editing ended";
        EXPECT_EQ(window.endedUsingReturn, QList<bool>{true}) << "the controller sees the flag";
        EXPECT_FALSE(window.title->didEndEditingUsingReturn()) << "and it is cleared afterwards";
    }
}

TEST(TitleTextView, TypingReportsChangesAndAltSpaceOpensTheChooser) {
    TitleWindow window(QStringLiteral("ab"));
    window.key(Qt::Key_C, {}, QStringLiteral("c"));
    EXPECT_EQ(window.title->string(), QStringLiteral("abc"));
    EXPECT_EQ(window.changes, 1);
    EXPECT_GE(window.title->intrinsicContentSizeInvalidations(), 1);
    window.key(Qt::Key_Space, Qt::AltModifier, QStringLiteral(" "));
    EXPECT_EQ(window.chooser, 1);
    EXPECT_EQ(window.title->string(), QStringLiteral("abc")) << "the chord types nothing";
    window.key(Qt::Key_Backspace);
    EXPECT_EQ(window.title->string(), QStringLiteral("ab"));
    EXPECT_EQ(window.changes, 2);
}

TEST(TitleTextView, ATypedSpaceReplacesTextCommandsLastFirst) {
    TitleWindow window(QStringLiteral("Notes \\date(yyyy) and \\time(HH)"));
    window.key(Qt::Key_Space, {}, QStringLiteral(" "));
    const QString title = window.title->string();
    EXPECT_FALSE(title.contains(QLatin1Char('\\'))) << title.toStdString();
    EXPECT_TRUE(title.startsWith(QStringLiteral("Notes 2"))) << title.toStdString();
    EXPECT_FALSE(title.endsWith(QLatin1Char(' '))) << "the space is consumed";

    TitleWindow plain(QStringLiteral("No commands"));
    plain.key(Qt::Key_Space, {}, QStringLiteral(" "));
    EXPECT_EQ(plain.title->string(), QStringLiteral("No commands "));

    TitleWindow off(QStringLiteral("Keep \\date"));
    off.title->shouldReplaceTextActions = false;
    off.key(Qt::Key_Space, {}, QStringLiteral(" "));
    EXPECT_EQ(off.title->string(), QStringLiteral("Keep \\date ")) << "with replacing off the space is typed";
}

TEST(TitleTextView, TextCheckingSwitchesArePerIdentifierAndOnlyStoredWithOne) {
    QTemporaryDir folder;
    platform::UserDefaults defaults(QStringLiteral("TitleSwitches"), folder.path());
    TitleTextView title;
    title.setUserDefaults(&defaults);
    title.setTextCheckingSwitch(TextViewPreference::dashSubstitution, true);
    EXPECT_TRUE(title.textCheckingSwitch(TextViewPreference::dashSubstitution)) << "the base value without an identifier";
    EXPECT_FALSE(defaults.object(textViewPreferenceKey(TextViewPreference::dashSubstitution, QString())).isValid());

    title.identifier = QStringLiteral("titleView");
    title.setTextCheckingSwitch(TextViewPreference::quoteSubstitution, true);
    TitleTextView second;
    second.setUserDefaults(&defaults);
    second.identifier = QStringLiteral("titleView");
    EXPECT_TRUE(second.textCheckingSwitch(TextViewPreference::quoteSubstitution)) << "shared through the identifier";

    second.setTextCheckingSwitch(TextViewPreference::continuousSpellChecking, true);
    EXPECT_FALSE(second.textCheckingSwitch(TextViewPreference::continuousSpellChecking))
        << "spell checking reads false until the view was focused";
    second.spellCheckIsAllowed = true;
    EXPECT_TRUE(second.textCheckingSwitch(TextViewPreference::continuousSpellChecking));
    second.isUsedInPrototype = true;
    EXPECT_FALSE(second.textCheckingSwitch(TextViewPreference::quoteSubstitution)) << "a measuring view reads false";

    EXPECT_EQ(fromRawValue(std::type_identity<TextViewPreference>(), QStringLiteral("smartInsertDelete")),
              TextViewPreference::smartInsertDelete);
    EXPECT_EQ(fromRawValue(std::type_identity<TextViewPreference>(), QStringLiteral("SmartInsertDelete")), std::nullopt);
}

TEST(TitleTextView, DropsAreAcceptedOnlyWhileANoteIsBound) {
    TitleTextView title;
    EXPECT_TRUE(title.acceptableDragTypes().isEmpty());
    title.sectionIsSelected = true;
    EXPECT_EQ(title.acceptableDragTypes().first(), QStringLiteral("text/uri-list"));
    EXPECT_EQ(title.acceptableDragTypes().last(), QStringLiteral("text/plain"));
}

TEST(TextViewFrameView, HeightFollowsTheTextWithinTheMinimum) {
    TextViewFrameView frame;
    auto *title = new TitleTextView;
    frame.setTextView(title);
    frame.resize(200, 40);
    frame.setMinimumHeight(20);
    EXPECT_GE(frame.intrinsicContentSize().height(), 20) << "an empty title is at least the minimum";

    title->setString(QStringLiteral("A title long enough to wrap onto three lines at this narrow width"));
    frame.setPreferredMaximumWidth(120);
    const qreal wrapped = frame.intrinsicContentSize().height();
    EXPECT_NEAR(wrapped, title->usedHeight(120), 0.01);
    EXPECT_GT(wrapped, 2 * title->usedHeight(2000)) << "three lines are more than twice one";
    EXPECT_EQ(frame.intrinsicContentSize().width(), 120);

    frame.setBottomPadding(6);
    EXPECT_NEAR(frame.intrinsicContentSize().height(), wrapped + 6, 0.01);
}

TEST(TextViewFrameView, InvalidationAndTheOneMinimumHeightConstraint) {
    TextViewFrameView frame;
    frame.setTextView(new TitleTextView);
    EXPECT_FALSE(frame.minimumHeightConstraint().has_value()) << "no constraint while the minimum stays 30";
    EXPECT_GE(frame.intrinsicContentSize().height(), 30);

    const int before = frame.intrinsicContentSizeInvalidations();
    frame.setPreferredMaximumWidth(100);
    EXPECT_EQ(frame.intrinsicContentSizeInvalidations(), before + 1) << "none to a width invalidates";
    frame.setPreferredMaximumWidth(100);
    EXPECT_EQ(frame.intrinsicContentSizeInvalidations(), before + 1) << "the same width does not";

    frame.setMinimumHeight(20);
    frame.setMinimumHeight(24);
    ASSERT_TRUE(frame.minimumHeightConstraint().has_value());
    EXPECT_EQ(frame.minimumHeightConstraint()->constant, 24);
    EXPECT_EQ(frame.minimumHeightConstraint()->priority, 750);
    EXPECT_EQ(frame.textView()->minimumHeight(), 24);

    TextViewFrameView empty;
    empty.resize(77, 33);
    EXPECT_EQ(empty.intrinsicContentSize(), QSizeF(77, 33)) << "without a text view: its own size";
}
