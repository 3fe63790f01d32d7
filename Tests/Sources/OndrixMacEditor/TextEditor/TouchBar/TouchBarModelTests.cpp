#include <gtest/gtest.h>
#include "LibraryManager/Preferences/TextStylePreferences.h"
#include "Models/InlineMetadata.h"
#include "StyleKit/StyleKit.h"
#include "OndrixMacEditor/TextEditor/TouchBar/TouchBarModel.h"
#include "Editing/SectionTextViewEditor.h"
#include "TextTransformation/StyleSheets/GenericSectionStyleSheet.h"

using namespace ondrix;

namespace {

class FakeTouchBarHost : public TouchBarHost {
public:
    bool supported = true;
    QStringList redrawn;
    QList<TouchBarScrubber> cleared;

    [[nodiscard]] bool supportsTouchBar() const override { return supported; }
    void touchBarItemDidChange(const TouchBarItem &item) override { redrawn.append(item.identifier); }
    void clearScrubberSelection(TouchBarScrubber scrubber) override { cleared.append(scrubber); }
};

class RecordingEditor : public SectionTextViewEditor {
public:
    RecordingEditor() : SectionTextViewEditor(std::make_shared<GenericSectionStyleSheet>()) {}
    QStringList replacements;
    void replaceSelectionWithTag(const QString &tag) override { replacements.append("tag:" + tag); }
    void replaceSelectionWithPerson(const QString &alias) override { replacements.append("person:" + alias); }
};

struct TouchBarFixture {
    FakeTouchBarHost host;
    std::shared_ptr<RecordingEditor> editor = std::make_shared<RecordingEditor>();
    ListStylePreference listStyle = ListStylePreference::dash;
    TouchBarModel model{&host, [this] { return std::static_pointer_cast<SectionTextViewEditor>(editor); },
                        [this] { return listStyle; }};

    /// Makes every item the bar may show, as the host does when it lays it out.
    void makeAllItems() {
        for (const QString &identifier : TouchBarItems::allowedIdentifiers())
            model.itemForIdentifier(identifier);
    }
    [[nodiscard]] QStringList highlighted() const {
        QStringList identifiers;
        for (const QString &identifier : TouchBarItems::allowedIdentifiers()) {
            const TouchBarItem *item = model.cachedItem(identifier);
            if (item && item->bezelColor == StyleKit::touchbarButtonSelected())
                identifiers.append(identifier);
        }
        return identifiers;
    }
};

} // namespace

TEST(TouchBarModelTests, ListsAndItemsAreTheFixedOnes) {
    EXPECT_EQ(TouchBarItems::allowedIdentifiers().size(), 26);
    EXPECT_EQ(TouchBarItems::defaultIdentifiers().size(), 18);
    EXPECT_EQ(TouchBarItems::allowedIdentifiers().first(), "decreaseIndentation");
    EXPECT_EQ(TouchBarItems::defaultIdentifiers().at(2), "toggleHeading1");
    EXPECT_EQ(TouchBarItems::defaultIdentifiers().last(), TouchBarItems::systemCandidateList);

    TouchBarFixture fixture;
    for (const QString &identifier : TouchBarItems::allowedIdentifiers()) {
        const bool ours = !identifier.startsWith("system.");
        EXPECT_EQ(fixture.model.itemForIdentifier(identifier) != nullptr, ours) << identifier.toStdString();
    }
    EXPECT_EQ(fixture.model.itemForIdentifier("nonsense"), nullptr);
    // Made once, then served from the cache.
    EXPECT_EQ(fixture.model.itemForIdentifier("toggleBold"), fixture.model.itemForIdentifier("toggleBold"));

    const TouchBarItem *newTag = fixture.model.itemForIdentifier("newTag");
    const TouchBarItem *newPerson = fixture.model.itemForIdentifier("newPerson");
    ASSERT_TRUE(newTag && newPerson);
    EXPECT_EQ(newPerson->button->titleKey, newTag->button->titleKey);
    EXPECT_EQ(newTag->button->width, 55);
    EXPECT_FALSE(newTag->imageName);
    EXPECT_EQ(newTag->bezelColor, StyleKit::touchbarTagButtonOrange());
    EXPECT_EQ(newPerson->bezelColor, StyleKit::touchbarPersonButtonBlue());

    const TouchBarItem *people = fixture.model.itemForIdentifier("peoplePopover");
    ASSERT_TRUE(people);
    EXPECT_EQ(people->popoverIdentifiers, QStringList({"newPerson", "personScrubber"}));
    const TouchBarItem *scrubber = fixture.model.itemForIdentifier("tagScrubber");
    ASSERT_TRUE(scrubber);
    EXPECT_EQ(scrubber->scrubber, TouchBarScrubber::tags);
    EXPECT_EQ(scrubber->scrubberItemSpacing, 5);
}

TEST(TouchBarModelTests, OnlyTheStylesInForceAreHighlighted) {
    const QString bold = rawValue(InlineStyle::bold);
    const QString italic = rawValue(InlineStyle::italic);
    const QString link = rawValue(InlineMetadata::AttributeKey::link);
    const struct {
        const char *name;
        std::optional<ParagraphStyle> paragraphStyle;
        QList<InlineStyle> covering;
        bool linkCovers;
        bool insertionPoint;
        QVariantMap typing;
        QStringList expected;
    } cases[] = {
        {"heading 2", ParagraphStyle::heading(HeadingLevel::heading2), {}, false, true, {}, {"toggleHeading2"}},
        {"body", ParagraphStyle::body(0), {}, false, true, {}, {"changeToBody"}},
        {"numbered list: no paragraph button", ParagraphStyle::list(ListStyle::numbered, 0), {}, false, true, {},
         {"toggleNumberList"}},
        {"checklist", ParagraphStyle::checklist(0, false), {}, false, true, {}, {"toggleChecklist"}},
        {"no style", std::nullopt, {}, false, true, {}, {}},
        {"bold over the selection", ParagraphStyle::heading(HeadingLevel::heading5), {InlineStyle::bold}, false, false,
         {}, {"toggleBold"}},
        {"typing attributes count at an insertion point", std::nullopt, {}, false, true, {{italic, true}, {link, "x"}},
         {"toggleItalic", "link"}},
        {"typing attributes do not count over a selection", std::nullopt, {}, false, false, {{bold, true}, {link, "x"}},
         {}},
        {"link covering the selection", std::nullopt, {}, true, false, {}, {"link"}},
    };
    for (const auto &c : cases) {
        TouchBarFixture fixture;
        fixture.makeAllItems();
        TouchBarSelectionState state;
        state.paragraphStyle = c.paragraphStyle;
        state.inlineStylesCoveringSelection = c.covering;
        state.linkCoversSelection = c.linkCovers;
        state.selectionIsInsertionPoint = c.insertionPoint;
        state.typingAttributes = c.typing;
        fixture.model.updateTouchBar(state);
        EXPECT_EQ(fixture.highlighted(), c.expected) << c.name;
        // Every style button is redrawn, the reminder and table buttons too.
        EXPECT_TRUE(fixture.host.redrawn.contains("addTable")) << c.name;
        EXPECT_FALSE(fixture.host.redrawn.contains("decreaseIndentation")) << c.name;
    }
}

TEST(TouchBarModelTests, BulletListImageFollowsThePreferenceOnUpdate) {
    TouchBarFixture fixture;
    const TouchBarItem *bullet = fixture.model.itemForIdentifier("toggleBulletList");
    ASSERT_TRUE(bullet);
    EXPECT_EQ(bullet->imageName, "touchbarDashedList");
    EXPECT_EQ(bullet->button->titleKey, "textEditor.touchBarDashedListButton");

    fixture.listStyle = ListStylePreference::bullet;
    fixture.model.updateTouchBar(TouchBarSelectionState{});
    EXPECT_EQ(fixture.model.cachedItem("toggleBulletList")->imageName, "touchbarBulletList");
}

TEST(TouchBarModelTests, ChoosingANameReplacesTheSelectionAndClearsTheScrubber) {
    TouchBarFixture fixture;
    fixture.model.reloadTagNames(QSet<QString>{"work", "errands", "home"});
    fixture.model.reloadPersonAliases(QSet<QString>{"Ann"});
    EXPECT_EQ(fixture.model.tagNames(), QStringList({"errands", "home", "work"}));
    // Without a UI database the names shown so far stay.
    fixture.model.reloadTagNames(std::nullopt);
    EXPECT_EQ(fixture.model.numberOfItems(TouchBarScrubber::tags), 3);

    fixture.model.didSelectItem(TouchBarScrubber::tags, 1);
    fixture.model.didSelectItem(TouchBarScrubber::people, 0);
    EXPECT_EQ(fixture.editor->replacements, QStringList({"tag:home", "person:Ann"}));
    EXPECT_EQ(fixture.host.cleared, QList<TouchBarScrubber>({TouchBarScrubber::tags, TouchBarScrubber::people}));
}

TEST(TouchBarModelTests, UpdatesAreScheduledOnlyForAFirstResponderOutsideAPrototype) {
    TouchBarFixture fixture;
    EXPECT_TRUE(fixture.model.shouldScheduleUpdate(false, true));
    EXPECT_FALSE(fixture.model.shouldScheduleUpdate(true, true));
    EXPECT_FALSE(fixture.model.shouldScheduleUpdate(false, false));
    // Linux has no Touch Bar: production makes the model without a host.
    TouchBarModel withoutHost(nullptr, {}, [] { return ListStylePreference::dash; });
    EXPECT_FALSE(withoutHost.shouldScheduleUpdate(false, true));
    fixture.host.supported = false;
    EXPECT_FALSE(fixture.model.shouldScheduleUpdate(false, true));
}
