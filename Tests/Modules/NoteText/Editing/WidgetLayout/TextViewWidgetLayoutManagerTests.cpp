/*
 * Checks the layout manager that keeps one live view for each widget identifier in a text and
 * places it over its attachment character. A fake host plays both the text view and the glyph
 * layout, so a test decides exactly which characters are laid out and where. Constructing the
 * manager already makes and places the views; after that a test changes the text or the glyph
 * table and calls updateWidgets() for the former or layoutWidgets() for the latter. The host
 * counts layout requests and lists its subviews, which shows when the manager did real work. The
 * table factory is process-wide state and is reset after each test.
 */
#include <functional>
#include <QHash>
#include <gtest/gtest.h>
#include "Platform/TextStyles/TextAttributeName.h"
#include "Platform/Values/AttributedString.h"
#include "Tables/Views/TableWidget.h"
#include "Tables/TableWidgetFactory.h"
#include "Tables/TableWidgetModel.h"
#include "Editing/WidgetLayout/TextViewWidgetLayoutManager.h"
#include "TextTransformation/Widgets/HorizontalRuleWidget.h"
#include "TextTransformation/Widgets/WidgetGlyphLayout.h"
#include "TextTransformation/Widgets/WidgetHostingTextView.h"

using namespace ondrix;
using platform::Range;

namespace {

/// One glyph per character; a character is laid out once it has an entry.
struct Glyph {
    QRectF fragment;
    // Relative to the fragment's origin, with its height on the baseline: a view's top is the
    // fragment's top plus this height minus the attachment's height.
    QPointF location;
    QSizeF attachmentSize;
};

class Host : public WidgetHostingTextView, public WidgetGlyphLayout {
public:
    platform::MutableAttributedString text;
    QHash<qsizetype, Glyph> glyphs;
    QMarginsF insets;
    // These pointers don't own the views; they only record which ones the host was given and has
    // not been told to remove.
    QList<TextViewWidget *> subviews;
    int layoutRequests = 0;

    void setSelectedRange(Range) override {}
    bool isShowingEditableNote() const override { return true; }
    void widgetDidReceiveFocus() override {}
    void widgetDidChange(TextViewWidget &, const std::shared_ptr<TextViewWidgetTextAttachment> &, const QSet<QString> &,
                         bool) override {}
    void widgetDidEndEditing(TextViewWidget &, const std::shared_ptr<TextViewWidgetTextAttachment> &) override {}
    const platform::AttributedString &hostedText() const override { return text; }
    void makeFirstResponderInWindow() override {}
    WidgetGlyphLayout *widgetGlyphLayout() override { return this; }
    QMarginsF textContainerEdgeInsets() const override { return insets; }
    void addWidgetView(const std::shared_ptr<TextViewWidget> &widget) override {
        // The base implementation still has to run, as this override only adds the bookkeeping for
        // the tests.
        WidgetHostingTextView::addWidgetView(widget);
        subviews.append(widget.get());
    }
    void removeWidgetView(TextViewWidget &widget) override { subviews.removeAll(&widget); }

    Range glyphRange(Range characters) const override {
        // Only the first character is looked up, which is enough for the one-character ranges of
        // widgets. The not-found range stands for a character that has not been laid out.
        return glyphs.contains(characters.location) ? characters : Range::notFoundRange();
    }
    // value() gives a default Glyph for a missing entry, so the three getters answer with empty
    // geometry and don't add anything to the table.
    QSizeF attachmentSize(qsizetype glyph) const override { return glyphs.value(glyph).attachmentSize; }
    QRectF lineFragmentRect(qsizetype glyph) const override { return glyphs.value(glyph).fragment; }
    QPointF location(qsizetype glyph) const override { return glyphs.value(glyph).location; }
    void ensureLayout() override { ++layoutRequests; }
};

// The result is one character long, which the locations used in the tests rely on.
platform::MutableAttributedString rule(const QString &identifier, double height = 14) {
    return widgetAttributedString(TextViewWidgetType::horizontalRule, HorizontalRuleWidgetModel(identifier, height, "#000000"));
}

platform::MutableAttributedString table(const QString &identifier) {
    TableWidgetModel model;
    // Gives the model a known identifier, so that a test can look the view up by name.
    model.setWidgetIdentifier(identifier);
    return widgetAttributedString(TextViewWidgetType::table, model);
}

std::shared_ptr<TextViewWidgetTextAttachment> attachmentAt(const platform::AttributedString &text, qsizetype at) {
    // Null when the character has no attachment or one of another class.
    return std::dynamic_pointer_cast<TextViewWidgetTextAttachment>(
        platform::textAttachment(text.attribute(platform::TextAttributeName::attachment, at)));
}

// Stands in for a real table view. Its identifier is fixed, so a table built from any other
// identifier would not match the text it came from.
class PaddedTable : public TableWidget {
public:
    using TableWidget::TableWidget;
    QByteArray widgetData() const override { return {}; }
    void setWidgetData(const QByteArray &) override {}
    QString widgetIdentifier() const override { return "T"; }
    // In the order left, right, top, bottom. Four different values make a swapped side show up in
    // the resulting frame.
    TextViewWidgetPadding paddingAroundAttachmentArea() const override { return {1, 2, 3, 4}; }
    void makeFirstResponderInWindow() override {}
    bool platformResignFirstResponder() override { return true; }
    void bringToFront() override {}
};

class Factory : public TableWidgetFactory {
public:
    // Lets a test see how many table views were really made.
    int made = 0;
    std::shared_ptr<TableWidget> makeWidget(const QVariantMap &withAttributes) override {
        ++made;
        return std::make_shared<PaddedTable>(withAttributes);
    }
};

class TextViewWidgetLayoutManagerTests : public ::testing::Test {
protected:
    // Runs after a failed assertion as well, so a factory set by one test can't change the outcome
    // of the next.
    void TearDown() override { TableWidgetFactory::setShared(nullptr); }
    std::shared_ptr<Host> host = std::make_shared<Host>();
};

} // namespace

TEST_F(TextViewWidgetLayoutManagerTests, MakesOneViewPerIdentifierAndRemovesVanishedOnes) {
    host->text.append(platform::AttributedString("a\n"));
    host->text.append(rule("R1"));
    host->text.append(platform::AttributedString("\n"));
    host->text.append(rule("R2"));
    // No updateWidgets() call follows, so the expectations below describe what the constructor
    // does by itself.
    TextViewWidgetLayoutManager manager(host);
    ASSERT_EQ(manager.widgetsByIdentifier().size(), 2);
    const auto first = manager.widget("R1");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->type(), TextViewWidgetType::horizontalRule);
    EXPECT_EQ(host->subviews.size(), 2);
    EXPECT_EQ(first->widgetHostingTextView(), host.get());
    // "a" and the line feed take locations 0 and 1, which puts the first rule at 2. View and
    // attachment have to point at each other.
    EXPECT_EQ(first->associatedAttachment(), attachmentAt(host->text, 2));
    EXPECT_EQ(attachmentAt(host->text, 2)->associatedView(), first);
    // Two new views lead to one request, so layout is asked for once a pass and not once a view.
    EXPECT_EQ(host->layoutRequests, 1);

    manager.updateWidgets();
    EXPECT_EQ(host->layoutRequests, 1) << "nothing added or removed: no new layout";
    EXPECT_EQ(manager.widget("R1"), first) << "the view stays while the identifier does";

    // Delete the first rule, then bring it back with the same identifier (undo).
    const platform::AttributedString deleted = host->text.attributedSubstring(Range(2, 1));
    // The removed piece was copied beforehand with its attributes, so the insertion below brings
    // back the same identifier.
    host->text.deleteCharacters(Range(2, 1));
    manager.updateWidgets();
    EXPECT_FALSE(manager.widget("R1"));
    EXPECT_EQ(first->widgetHostingTextView(), nullptr) << "removed from its superview";
    EXPECT_EQ(host->subviews.size(), 1);
    host->text.insert(deleted, 2);
    manager.updateWidgets();
    ASSERT_TRUE(manager.widget("R1"));
    EXPECT_NE(manager.widget("R1"), first) << "an undone deletion gets a new view";
    // One request each for construction, the removal and the return.
    EXPECT_EQ(host->layoutRequests, 3);

    manager.removeWidgets();
    EXPECT_TRUE(manager.widgetsByIdentifier().isEmpty());
    EXPECT_TRUE(host->subviews.isEmpty());
}

TEST_F(TextViewWidgetLayoutManagerTests, ChangedWidgetDataUpdatesTheLiveView) {
    host->text.append(rule("R1", 14));
    TextViewWidgetLayoutManager manager(host);
    const auto view = std::dynamic_pointer_cast<HorizontalRuleWidget>(manager.widget("R1"));
    ASSERT_TRUE(view);
    // Replaces the serialized model only. The identifier attribute is untouched, so the manager
    // has to find the existing view and pass the new data on to it.
    host->text.addAttribute(WidgetAttributeName::widgetData, HorizontalRuleWidgetModel("R1", 30, "#FF0000").attributeWidgetData(),
                            Range(0, 1));
    const int requests = host->layoutRequests;
    manager.updateWidgets();
    EXPECT_EQ(manager.widget("R1"), view) << "same identifier, same view";
    EXPECT_EQ(view->model().height(), 30);
    EXPECT_EQ(view->model().colorHexString(), "#FF0000");
    EXPECT_EQ(host->layoutRequests, requests) << "a changed model alone asks for no layout";
}

TEST_F(TextViewWidgetLayoutManagerTests, TwoCharactersOfOneIdentifierShareTheViewOfTheLaterOne) {
    host->text.append(rule("R"));
    host->text.append(platform::AttributedString("\n"));
    host->text.append(rule("R"));
    // The two lines differ only in their top, 0 and 20, so the frame tells which character won: 0
    // + 16 - 14 = 2 for the first, 20 + 16 - 14 = 22 for the second.
    host->glyphs.insert(0, {QRectF(0, 0, 300, 20), QPointF(0, 16), QSizeF(300, 14)});
    host->glyphs.insert(2, {QRectF(0, 20, 300, 20), QPointF(0, 16), QSizeF(300, 14)});
    TextViewWidgetLayoutManager manager(host);
    EXPECT_EQ(manager.widgetsByIdentifier().size(), 1);
    EXPECT_EQ(manager.widget("R")->associatedAttachment(), attachmentAt(host->text, 2));
    EXPECT_EQ(manager.widget("R")->frame(), QRectF(0, 22, 300, 14)) << "placed over the later character last";
}

TEST_F(TextViewWidgetLayoutManagerTests, PlacesViewsOnTheBaselineMovedByInsetsAndGrownByPadding) {
    host->text.append(rule("R"));
    host->text.append(platform::AttributedString("\n"));
    host->text.append(table("T"));
    host->insets = QMarginsF(5, 10, 0, 0);
    // Glyph frame (20, 30): fragment origin (10, 20) + location (10, 24) − height 14.
    host->glyphs.insert(0, {QRectF(10, 20, 300, 40), QPointF(10, 24), QSizeF(280, 14)});
    // The glyph's top is 60 + 50 - 40 = 70. Padding then widens the view to 200 + 1 + 2 = 203 and
    // heightens it to 40 + 3 + 4 = 47.
    host->glyphs.insert(2, {QRectF(0, 60, 300, 50), QPointF(0, 50), QSizeF(200, 40)});
    const auto factory = std::make_shared<Factory>();
    // Has to be registered before the manager is made, because the constructor already asks for
    // the table's view.
    TableWidgetFactory::setShared(factory);
    TextViewWidgetLayoutManager manager(host);

    // This frame is in glyph coordinates. The left inset of 5 and the top inset of 10 are only
    // added when the view is placed, which gives (25, 40).
    EXPECT_EQ(manager.frameForWidget(0), QRectF(20, 30, 280, 14));
    EXPECT_EQ(manager.widget("R")->frame(), QRectF(25, 40, 280, 14));
    EXPECT_TRUE(manager.widget("R")->needsDisplay());
    EXPECT_EQ(factory->made, 1);
    // Table: glyph (0, 70) → (5, 80), padding left 1, right 2, top 3, bottom 4.
    EXPECT_EQ(manager.widget("T")->frame(), QRectF(4, 77, 203, 47));
}

TEST_F(TextViewWidgetLayoutManagerTests, AViewWithoutAFrameKeepsItsPlaceAndVisibility) {
    host->text.append(rule("R"));
    TextViewWidgetLayoutManager manager(host);
    const auto view = manager.widget("R");
    // An arbitrary frame that no layout here would produce, so any placement by the manager shows.
    view->setFrame(QRectF(1, 2, 3, 4));
    view->setHidden(true);

    const struct {
        const char *name;
        std::optional<Glyph> glyph;
    } unplaced[] = {
        {"no glyph", std::nullopt},
        {"no attachment size", Glyph{QRectF(0, 0, 300, 20), QPointF(0, 16), QSizeF(0, 14)}},
        {"no fragment height", Glyph{QRectF(0, 0, 300, 0), QPointF(0, 16), QSizeF(300, 14)}},
    };
    for (const auto &c : unplaced) {
        // Each case starts without glyph entries, otherwise the first one would see those of the
        // case before.
        host->glyphs.clear();
        if (c.glyph)
            host->glyphs.insert(0, *c.glyph);
        EXPECT_EQ(manager.frameForWidget(0), std::nullopt) << c.name;
        manager.layoutWidgets();
        EXPECT_EQ(view->frame(), QRectF(1, 2, 3, 4)) << c.name;
        EXPECT_TRUE(view->isHidden()) << c.name << ": the manager never hides or shows such a view";
    }
    host->glyphs.insert(0, {QRectF(0, 0, 300, 20), QPointF(0, 16), QSizeF(300, 14)});
    // With a usable glyph the same call both places the view and shows it again.
    manager.layoutWidgets();
    EXPECT_FALSE(view->isHidden());
}

TEST_F(TextViewWidgetLayoutManagerTests, ATableWithoutARegisteredFactoryIsSkipped) {
    host->text.append(table("T"));
    host->text.append(platform::AttributedString("\n"));
    host->text.append(rule("R"));
    TextViewWidgetLayoutManager manager(host);
    EXPECT_FALSE(manager.widget("T"));
    EXPECT_TRUE(manager.widget("R")) << "the other widgets are still shown";
    // The table's character is still in the text but has no view, and a layout pass must get past
    // it.
    manager.layoutWidgets();
}

TEST_F(TextViewWidgetLayoutManagerTests, DoesNothingOnceTheHostIsGone) {
    host->text.append(rule("R"));
    TextViewWidgetLayoutManager manager(host);
    // Drops the only strong reference the test holds. The manager must not keep the host alive, or
    // the calls below would still reach it.
    host.reset();
    manager.updateWidgets();
    manager.layoutWidgets();
    // An empty rectangle, unlike the missing value returned for a character that merely has no
    // usable glyph.
    EXPECT_EQ(manager.frameForWidget(0), QRectF());
    // With no text left to compare against, the view is neither removed nor replaced.
    EXPECT_EQ(manager.widgetsByIdentifier().size(), 1);
}

TEST_F(TextViewWidgetLayoutManagerTests, AFreshWidgetForTheCharacterAtALocation) {
    platform::MutableAttributedString text("a");
    text.append(rule("R"));
    text.append(platform::AttributedString("b"));
    text.append(table("T"));
    platform::MutableAttributedString misnamed = rule("X");
    // Overwrites the type over the whole text, leaving a valid model under a type name that
    // matches no known one. Names are compared without trimming.
    misnamed.addAttribute(WidgetAttributeName::widgetType, QStringLiteral("table "), misnamed.wholeRange());
    text.append(misnamed);
    const auto factory = std::make_shared<Factory>();

    const struct {
        const char *name;
        qsizetype location;
        bool withFactory;
        std::optional<QString> identifier;
    } cases[] = {
        {"a plain character", 0, true, std::nullopt},
        {"a rule", 1, false, "R"},
        {"a table made by the shared factory", 3, true, "T"},
        {"a table while no factory is registered", 3, false, std::nullopt},
        {"a widget type with a trailing space", 4, true, std::nullopt},
        {"the location equal to the length", text.length(), true, std::nullopt},
        {"a location before the text", -1, true, std::nullopt},
    };
    // The text is "a", rule, "b", table, misnamed rule at locations 0 to 4, so its length of 5 is
    // the first location past the end.
    for (const auto &c : cases) {
        // Set anew for each case, because the cases with and without a factory alternate.
        TableWidgetFactory::setShared(c.withFactory ? factory : nullptr);
        const std::shared_ptr<TextViewWidget> widget = TextViewWidgetLayoutManager::widgetAt(text, c.location);
        // Wrapping the identifier in an optional keeps "no widget" apart from a widget whose
        // identifier is empty.
        EXPECT_EQ(widget ? std::optional(widget->widgetIdentifier()) : std::nullopt, c.identifier) << c.name;
        if (widget) {
            EXPECT_FALSE(widget->widgetHostingTextView()) << c.name << ": placed nowhere";
        }
    }
    EXPECT_TRUE(std::dynamic_pointer_cast<HorizontalRuleWidget>(TextViewWidgetLayoutManager::widgetAt(text, 1)));
}

TEST_F(TextViewWidgetLayoutManagerTests, AViewIsPaintedAgainOnlyWhenItMovesOrComesBack) {
    host->text.append(rule("R"));
    host->glyphs.insert(0, {QRectF(10, 20, 300, 40), QPointF(10, 24), QSizeF(280, 14)});
    TextViewWidgetLayoutManager manager(host);
    const auto view = manager.widget("R");
    ASSERT_TRUE(view->needsDisplay()) << "placed the first time";
    const QRectF first = view->frame();
    struct Step {
        const char *name;
        std::function<void()> change;
        bool paints;
    };
    const Step steps[] = {
        {"laid out again in place", [] {}, false},
        {"its line moved down", [this] { host->glyphs[0].fragment.translate(0, 15); }, true},
        {"in place again", [] {}, false},
        {"shown after being hidden", [&view] { view->setHidden(true); }, true},
    };
    // The steps build on each other and must stay in this order: "in place again" means in place
    // at the position the step before it set.
    for (const Step &step : steps) {
        // Cleared before the change, so a set flag can only come from this step.
        view->setNeedsDisplay(false);
        step.change();
        manager.layoutWidgets();
        EXPECT_EQ(view->needsDisplay(), step.paints) << step.name;
        EXPECT_FALSE(view->isHidden()) << step.name;
    }
    // One shift of 15 in all: hiding the view and showing it again did not move it.
    EXPECT_EQ(view->frame(), first.translated(0, 15));
}
