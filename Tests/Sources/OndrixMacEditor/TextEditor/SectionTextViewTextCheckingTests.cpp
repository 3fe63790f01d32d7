#include <QInputMethodEvent>
#include <QUuid>
#include <gtest/gtest.h>
#include "Models/InlineStyle.h"
#include "OndrixMacEditor/TextEditor/TextViewPreference.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Sources/OndrixMacEditor/TextEditor/SectionTextViewCommandTestSupport.h"
#include "Editing/SectionTextViewEditorController.h"

using namespace commandtest;
using platform::Range;

namespace {

QString textCheckingUniqueIdentifier() {
    return QStringLiteral("bodyText-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace

TEST(SectionTextViewTextChecking, SwitchesAreRememberedPerIdentifierAndNeverForPrototypes) {
    const QString identifier = textCheckingUniqueIdentifier();
    {
        SectionTextView view;
        view.setObjectName(identifier);
        EXPECT_FALSE(view.textCheckingSwitch(TextViewPreference::quoteSubstitution));
        view.setTextCheckingSwitch(TextViewPreference::quoteSubstitution, true);
        view.setTextCheckingSwitch(TextViewPreference::continuousSpellChecking, true);
        EXPECT_TRUE(view.textCheckingSwitch(TextViewPreference::quoteSubstitution));
        EXPECT_FALSE(view.isContinuousSpellCheckingEnabled()) << "spell checking is not allowed yet";
        view.spellCheckIsAllowed = true;
        EXPECT_TRUE(view.isContinuousSpellCheckingEnabled());
    }
    SectionTextView again;
    again.setObjectName(identifier);
    EXPECT_TRUE(again.textCheckingSwitch(TextViewPreference::quoteSubstitution)) << "read back by identifier";
    EXPECT_FALSE(again.isContinuousSpellCheckingEnabled());

    SectionTextView prototype;
    prototype.setObjectName(identifier);
    prototype.isUsedInPrototype = true;
    EXPECT_FALSE(prototype.textCheckingSwitch(TextViewPreference::quoteSubstitution));
    prototype.setTextCheckingSwitch(TextViewPreference::dashSubstitution, true);
    EXPECT_FALSE(platform::UserDefaults::standard()
                     .object(textViewPreferenceKey(TextViewPreference::dashSubstitution, identifier))
                     .isValid())
        << "prototypes store nothing";

    SectionTextView anonymous;
    anonymous.setTextCheckingSwitch(TextViewPreference::linkDetection, true);
    EXPECT_TRUE(anonymous.isAutomaticLinkDetectionEnabled()) << "the view's own value without an identifier";
    EXPECT_FALSE(platform::UserDefaults::standard().object(textViewPreferenceKey(TextViewPreference::linkDetection, QString())).isValid());
}

TEST(SectionTextViewTextChecking, LinksAreDetectedOnlyWhenTheSwitchIsOn) {
    CommandSession session({QStringLiteral("see https://example.com today")});
    session.view->setObjectName(textCheckingUniqueIdentifier());
    EXPECT_TRUE(session.view->detectLinksIfEnabled().isEmpty());
    session.view->setTextCheckingSwitch(TextViewPreference::linkDetection, true);
    const QList<Range> links = session.view->detectLinksIfEnabled();
    ASSERT_EQ(links.size(), 1);
    EXPECT_EQ(links.first().location, 4);
}

TEST(SectionTextViewTextChecking, SpellingSkipsFixedWidthRunsAndPreformattedParagraphs) {
    const QString fixedWidth = rawValue(InlineStyle::fixedWidth);
    const QString preformatted = rawValue(ParagraphStyle::AttributeKey::preformatted);
    // "body " "code" " more\n" "pre"
    const platform::AttributedString text = platform::AttributedString::withRuns(
        QStringLiteral("body code more\npre"),
        {{5, {}}, {4, {{fixedWidth, true}}}, {6, {}}, {3, {{preformatted, 1}}}});
    EXPECT_EQ(SectionTextView::textCheckingRanges(text), (QList<Range>{Range(0, 5), Range(9, 6)}));
    EXPECT_TRUE(SectionTextView::textCheckingRanges(platform::AttributedString()).isEmpty());

    CommandSession session({QStringLiteral("one two")});
    QList<Range> checked;
    session.view->checkText(); // no checker: nothing happens
    session.view->spellChecker = [&](Range piece) { checked.append(piece); };
    session.view->checkText();
    EXPECT_EQ(checked, QList<Range>{Range(0, 7)});
}

namespace {

/// A controller that notes whether refreshes are disabled while the view composes.
class CompositionController final : public SectionTextViewEditorController {
public:
    int disabledRuns = 0;
    int active = 0;
    void setSectionTextViewEditor(std::weak_ptr<SectionTextViewEditor>) override {}
    bool refreshingTextView() const override { return false; }
    bool populatingTextView() const override { return false; }
    bool refreshesAreDisabled() const override { return active > 0; }
    bool textViewIsPopulated() const override { return true; }
    void disableRefreshes(const std::function<void()> &whileExecuting) override {
        ++disabledRuns;
        ++active;
        whileExecuting();
        --active;
    }
    void refreshTextView(const std::shared_ptr<TransformContext> &) override {}
    bool willTextChangeOnRefresh(Range) override { return false; }
    void updateEditedDate() override {}
    void removeInsertionPointPlaceholderFromViewSection(const QSet<QString> &) override {}
};

} // namespace

TEST(SectionTextViewTextChecking, EachCompositionStepRunsWithRefreshesDisabled) {
    SectionTextView view;
    view.resize(300, 200);
    view.show();
    auto editor = std::make_shared<CommandRecordingEditor>();
    view.setSectionTextViewEditor(editor);
    auto controller = std::make_shared<CompositionController>();
    editor->setSectionController(controller);
    view.setString(QStringLiteral("ab"));
    const auto compose = [&](const QString &preedit) {
        QInputMethodEvent event(preedit, {});
        QCoreApplication::sendEvent(&view, &event);
    };
    compose(QStringLiteral("k"));
    compose(QStringLiteral("ka"));
    EXPECT_EQ(view.preeditText(), QStringLiteral("ka"));
    EXPECT_EQ(controller->disabledRuns, 2);
    EXPECT_EQ(editor->textWasEditedCalls, 2);
    compose(QString()); // the composition is cancelled
    EXPECT_FALSE(view.hasMarkedText());
    EXPECT_EQ(controller->disabledRuns, 3);
    EXPECT_EQ(editor->textWasEditedCalls, 2) << "unmarking tells the editor nothing";
    EXPECT_EQ(view.string(), QStringLiteral("ab"));

    // Without a controller the composition is not shown.
    editor->setSectionController(nullptr);
    compose(QStringLiteral("x"));
    EXPECT_FALSE(view.hasMarkedText());
}
