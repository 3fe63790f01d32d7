#include <gtest/gtest.h>
#include "Models/ParagraphStyle.h"
#include "OndrixMacEditor/Themes/MacTheme.h"
#include "OndrixMacEditor/Themes/ThemeManager.h"
#include "OndrixMacEditor/ThemedDrawing.h"
#include "Support/Platform/MemoryPasteboard.h"
#include "Platform/TextStyles/Color.h"
#include "Platform/TextStyles/TextAttributeName.h"
#include "Platform/Values/Value.h"
#include "TextTransformation/Widgets/TextViewWidget.h"
#include "TextTransformation/Widgets/TextViewWidgetModel.h"
#include "Sources/OndrixMacEditor/TextEditor/SectionTextViewCommandTestSupport.h"

using namespace commandtest;
using platform::Range;

TEST(SectionTextViewCallbacks, EachViewHasItsOwnTimerNames) {
    SectionTextView first;
    SectionTextView second;
    EXPECT_TRUE(first.updateTouchBarTimerName().startsWith(QStringLiteral("sectiontextview_update_touchbar_")));
    EXPECT_TRUE(first.updateRulerViewTimerName().startsWith(QStringLiteral("sectiontextview_update_rulerview_")));
    EXPECT_NE(first.updateTouchBarTimerName(), second.updateTouchBarTimerName());
    EXPECT_NE(first.updateRulerViewTimerName(), second.updateRulerViewTimerName());
    EXPECT_NE(first.updateTouchBarTimerName().mid(32), first.updateRulerViewTimerName().mid(33));
    EXPECT_EQ(first.numberOfTypingAttributeOverrides, 0);
    EXPECT_FALSE(first.movingToBeginningOfTextUnit());
    EXPECT_FALSE(first.spellCheckIsAllowed);
    EXPECT_FALSE(first.quickLookItem().has_value());
}

TEST(SectionTextViewCallbacks, HeadingSearchFindsTheNearestHeadingInEitherDirection) {
    const QString heading = rawValue(ParagraphStyle::AttributeKey::heading);
    // "Top\n" heading, "body\n", "Mid\n" heading, "last"
    const platform::AttributedString text = platform::AttributedString::withRuns(
        QStringLiteral("Top\nbody\nMid\nlast"), {{4, {{heading, 1}}}, {5, {}}, {4, {{heading, 2}}}, {4, {}}});
    struct Case {
        std::optional<Range> current;
        bool forward;
        std::optional<Range> found;
    };
    const QList<Case> cases{
        {std::nullopt, true, Range(0, 4)},  // from the start
        {Range(0, 4), true, Range(9, 4)},   // after the first heading
        {Range(15, 0), true, std::nullopt}, // in the last paragraph
        {Range(15, 0), false, Range(9, 3)}, // the nearest above, up to the start of the search
        {Range(9, 4), false, Range(0, 4)},
        {Range(1, 0), false, std::nullopt}, // nothing before the first paragraph
    };
    for (const Case &c : cases) {
        const std::optional<Range> found = SectionTextView::headingSearch(text, c.current, c.forward);
        EXPECT_EQ(found, c.found) << (c.current ? c.current->location : -1) << (c.forward ? " forward" : " backward");
    }
    EXPECT_FALSE(SectionTextView::headingSearch(platform::AttributedString(), std::nullopt, true));
}

TEST(SectionTextViewCallbacks, FilePromisesAreReadOnlyFromTheTwoSharedBoardsWithoutMail) {
    platform::MemoryPasteboard general(platform::Pasteboard::generalName);
    platform::MemoryPasteboard drag(platform::Pasteboard::dragName);
    platform::MemoryPasteboard other(QStringLiteral("other"));
    EXPECT_TRUE(SectionTextView::shouldReceiveFilePromises(general));
    EXPECT_TRUE(SectionTextView::shouldReceiveFilePromises(drag));
    EXPECT_FALSE(SectionTextView::shouldReceiveFilePromises(other));
    drag.setData(QByteArrayLiteral("x"), QStringLiteral("com.apple.mail.PasteboardTypeMessageTransfer"));
    EXPECT_FALSE(SectionTextView::shouldReceiveFilePromises(drag));
}

TEST(SectionTextViewCallbacks, ThePlaceholderIsInThePlaceholderColourOfTheCurrentTheme) {
    CommandSession session({QString()});
    const auto theme = ThemeManager::shared().theme();
    ASSERT_TRUE(theme);
    const QColor expected = toQColor(theme->placeholderTextColor());
    const platform::AttributedString placeholder = session.view->placeholderAttributedString();
    ASSERT_FALSE(placeholder.isEmpty());
    for (const qsizetype at : {qsizetype(0), placeholder.length() - 1}) {
        const auto colour = placeholder.attribute(platform::TextAttributeName::foregroundColor, at).value<platform::Color>();
        EXPECT_NEAR(colour.red(), expected.redF(), 0.01);
        EXPECT_NEAR(colour.alpha(), expected.alphaF(), 0.01);
    }
}

namespace {

class CallbacksDataWidget final : public TextViewWidget {
public:
    QByteArray data = QByteArrayLiteral("new data");
    QByteArray widgetData() const override { return data; }
};

} // namespace

TEST(SectionTextViewCallbacks, AWidgetsNewDataIsStoredOnItsCharacterAndReported) {
    CommandSession session({QStringLiteral("before")});
    auto attachment = std::make_shared<TextViewWidgetTextAttachment>();
    auto other = std::make_shared<TextViewWidgetTextAttachment>();
    platform::MutableAttributedString text(QStringLiteral("before\n"));
    text.append(platform::AttributedString(QString(QChar(0xFFFC)),
                                           {{platform::TextAttributeName::attachment, platform::identityValue(attachment)},
                                            {WidgetAttributeName::widgetType, QStringLiteral("table")},
                                            {WidgetAttributeName::widgetData, QByteArrayLiteral("old")}}));
    session.view->setAttributedString(text);
    CallbacksDataWidget widget;
    session.editor->textWasEditedCalls = 0;
    session.view->widgetDidChange(widget, other, {QStringLiteral("P0")}, false);
    EXPECT_EQ(session.editor->textWasEditedCalls, 0) << "not a widget of this text";
    session.view->widgetDidChange(widget, attachment, {QStringLiteral("P0")}, false);
    EXPECT_EQ(session.view->textStorage()->attribute(WidgetAttributeName::widgetData, 7).toByteArray(),
              QByteArrayLiteral("new data"));
    EXPECT_EQ(session.editor->textWasEditedCalls, 1);
}
