/*
 * Checks how the text inspector panel turns button presses, a typed key and its menu into
 * callbacks, and how its buttons show the current state. A test builds an InspectorSession, sets a
 * paragraph style, star or selection on the panel or its text view, then calls an action or emits
 * a button's signal. The session's counters and lists show which callbacks ran. Tests that set
 * state directly call updateButtons before they read images or enabled flags. The menu tests fill
 * a QMenu and compare its titles by position.
 */
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <gtest/gtest.h>
#include "LibraryManager/Preferences/PreferenceKey.h"
#include "LibraryManager/Preferences/Preferences.h"
#include "LibraryManager/Preferences/TextStylePreferences.h"
#include "Platform/TextStyles/TextAttributeName.h"
#include "Platform/Values/AttributedString.h"
#include "Sources/OndrixMacEditor/TextEditor/Inspector/InspectorTestSupport.h"

using namespace inspectortest;
using platform::Range;

namespace {

/// A control that carries only a tag, as a press from an unknown button would.
QObject *taggedSender(QObject &owner, int tag) {
    // The actions tell their buttons apart by the tag on the sender, so a plain QObject is enough
    // to stand for a button. The owner deletes it, so callers need not.
    auto *sender = new QObject(&owner);
    SectionTextViewInspectorController::setTag(sender, tag);
    return sender;
}

/// An image that `updateButtons` would never draw: its survival shows no redraw.
ImagePtr sentinelImage() {
    // The callback paints nothing, since the tests ask whether a button still holds this image and
    // not how it looks.
    return Image::withSize(QSizeF(3, 3), false, [](const QRectF &) { return true; });
}

// One press: the paragraph before it, what is pressed and the result. Button and action are
// pointers to members because the table is built before an inspector exists; the test binds them
// to its own.
struct ActionCase {
    // Becomes part of the test's name, so it must be unique within the table and hold nothing but
    // letters, digits and underscores.
    const char *name;
    ParagraphStyle old;
    /// Which button is pressed.
    SpringButton *SectionTextViewInspectorController::*button;
    // Must be the action that handles the button above: the test calls it directly with that
    // button as sender, without going through the button's signal.
    void (SectionTextViewInspectorController::*action)(QObject *);
    ParagraphStyle expected;
    // False for a press that leaves the style as it was. The test then demands both zero callbacks
    // and no redraw.
    bool handlerCalled;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in failures instead
// of the raw bytes of the struct.
void PrintTo(const ActionCase &c, std::ostream *os) { *os << c.name; }

class InspectorParagraphActions : public ::testing::TestWithParam<ActionCase> {};

using C = SectionTextViewInspectorController;

} // namespace

// The bold button has no part in a paragraph press, so a changed image there points to a redraw of
// the panel as a whole.
TEST_P(InspectorParagraphActions, CallTheHandlerAndRedrawOnlyOnChange) {
    const auto &c = GetParam();
    InspectorSession fixture;
    auto &inspector = fixture.inspector;
    inspector.paragraphStyle = c.old;
    inspector.updateButtons();
    const ImagePtr sentinel = sentinelImage();
    // Has to come after updateButtons, which would draw over the sentinel and make the unchanged
    // cases look redrawn.
    inspector.characterStyleButtonBold->setImage(sentinel);

    (inspector.*c.action)(inspector.*c.button);

    EXPECT_EQ(inspector.paragraphStyle, c.expected);
    EXPECT_EQ(fixture.paragraphStyleChanges, c.handlerCalled ? 1 : 0);
    // Two booleans are compared: outdentAtZero expects the sentinel to be still there, true on
    // both sides, and indentList expects it gone, false on both sides.
    EXPECT_EQ(inspector.characterStyleButtonBold->image() == sentinel, !c.handlerCalled) << "redraw follows the change";
}

// Pressing the button of the style in use turns it off: heading2 becomes body(0), and preformatted
// at level 2 becomes body(2), so the level survives. A different list button swaps the kind and
// keeps level 1. On a ticked checklist item the same press clears just the tick. Outdenting stops
// at 0 and indenting does not apply to headings, so those two rows expect no callback.
INSTANTIATE_TEST_SUITE_P(
    Inspector, InspectorParagraphActions,
    ::testing::Values(
        ActionCase{"heading2TogglesOff", ParagraphStyle::heading(HeadingLevel::heading2), &C::textStyleButtonHeading2,
                   &C::changePararaphStyle, ParagraphStyle::body(0), true},
        ActionCase{"numberedOnBulleted", ParagraphStyle::list(ListStyle::bulleted, 1), &C::listStyleButtonNumbered,
                   &C::changeListStyle, ParagraphStyle::list(ListStyle::numbered, 1), true},
        ActionCase{"checklistUnchecks", ParagraphStyle::checklist(0, true), &C::listStyleButtonChecklist, &C::changeListStyle,
                   ParagraphStyle::checklist(0, false), true},
        ActionCase{"outdentAtZero", ParagraphStyle::body(0), &C::decreaseIndentationButton, &C::decreaseIndentation,
                   ParagraphStyle::body(0), false},
        ActionCase{"indentOnHeading", ParagraphStyle::heading(HeadingLevel::heading1), &C::increaseIndentationButton,
                   &C::increaseIndentation, ParagraphStyle::heading(HeadingLevel::heading1), false},
        ActionCase{"indentList", ParagraphStyle::list(ListStyle::bulleted, 0), &C::increaseIndentationButton,
                   &C::increaseIndentation, ParagraphStyle::list(ListStyle::bulleted, 1), true},
        ActionCase{"preformattedOnPreformatted", ParagraphStyle::preformatted(PreformattedContentType::text, 2),
                   &C::textStyleButtonPreformatted, &C::changePararaphStyle, ParagraphStyle::body(2), true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SectionTextViewInspectorController, UnknownTagsLogAndChangeNothingButCharactersStillRedraw) {
    InspectorSession fixture;
    auto &inspector = fixture.inspector;
    inspector.paragraphStyle = ParagraphStyle::body(1);

    inspector.changePararaphStyle(taggedSender(inspector, 9));
    inspector.changeListStyle(taggedSender(inspector, 9));
    EXPECT_EQ(inspector.paragraphStyle, ParagraphStyle::body(1));
    EXPECT_EQ(fixture.paragraphStyleChanges, 0);

    // Placed after the two calls above, so that a replaced image can come from changeInlineStyle
    // alone.
    const ImagePtr sentinel = sentinelImage();
    inspector.characterStyleButtonBold->setImage(sentinel);
    inspector.changeInlineStyle(taggedSender(inspector, 9));
    EXPECT_TRUE(fixture.inlineStyles.isEmpty());
    EXPECT_NE(inspector.characterStyleButtonBold->image(), sentinel);
}

TEST(SectionTextViewInspectorController, ButtonsSendTheirCharacterStyleAndInserts) {
    InspectorSession fixture;
    auto &inspector = fixture.inspector;
    // Emitting the signals tests the panel's own connections, as no action is called by hand. The
    // recorded lists keep the order of the presses, so two swapped buttons would fail as well.
    for (SpringButton *button : {inspector.characterStyleButtonBold, inspector.characterStyleButtonUnderline,
                                 inspector.characterStyleButtonSubscript})
        emit button->action();
    EXPECT_EQ(fixture.inlineStyles, (QList<InlineStyle>{InlineStyle::bold, InlineStyle::underline, InlineStyle::subscriptStyle}));
    for (SpringButton *button : {inspector.insertButtonTag, inspector.insertButtonPerson, inspector.insertButtonReminder,
                                 inspector.insertButtonAttachment, inspector.insertButtonTable,
                                 inspector.insertButtonHorizontalRule, inspector.insertButtonLink,
                                 inspector.insertButtonSoftReturn, inspector.insertButtonDate, inspector.insertButtonTime})
        emit button->action();
    EXPECT_EQ(fixture.inserts, (QStringList{"tag", "person", "reminder", "attachment", "table", "rule", "link", "softReturn",
                                            "date", "time"}));
    EXPECT_EQ(fixture.paragraphStyleChanges, 0);
}

TEST(SectionTextViewInspectorController, StarFlipsAndShowsTheNewState) {
    InspectorSession fixture;
    auto &inspector = fixture.inspector;
    const auto theme = InspectorSession::theme();
    ASSERT_TRUE(theme);
    // Setting the field must not call the handler: starStates below has to hold just the one value
    // from the press.
    inspector.isStarred = true;
    inspector.updateButtons();
    const ImagePtr starred = theme->image(StyleKitImage::keyboardAccessoryStarred, false, std::nullopt, C::glyphSize);
    EXPECT_EQ(inspector.insertButtonStar->image(), starred);

    emit inspector.insertButtonStar->action();
    EXPECT_FALSE(inspector.isStarred);
    EXPECT_EQ(fixture.starStates, QList<bool>{false});
    // There is no updateButtons call after the press, so the press itself has to redraw the star.
    EXPECT_EQ(inspector.insertButtonStar->image(),
              theme->image(StyleKitImage::keyboardAccessoryStar, false, std::nullopt, C::glyphSize));
}

TEST(SectionTextViewInspectorController, LabelsAreLocalisedAndTheGearIsHidden) {
    InspectorSession fixture;
    EXPECT_FALSE(fixture.inspector.paragraphLabel->text().isEmpty());
    EXPECT_FALSE(fixture.inspector.characterLabel->text().isEmpty());
    EXPECT_FALSE(fixture.inspector.insertLabel->text().isEmpty());
    // isHidden reports an explicit hide. isVisible would be false for the labels too as long as
    // their window is not shown.
    EXPECT_TRUE(fixture.inspector.actionButton->isHidden());
}

TEST(SectionTextViewInspectorController, TypedKeyClosesThePanelAndGoesIntoTheNote) {
    InspectorSession fixture;
    // Puts the caret right after the five letters of "Alpha", which is where the x must turn up.
    fixture.session.select(Range(5, 0));
    QKeyEvent key(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    // The event goes to the panel and not to the text view, so the x reaches the note only if the
    // panel passes it on.
    QCoreApplication::sendEvent(&fixture.inspector, &key);
    texteditortest::QtSession::settle();
    EXPECT_EQ(fixture.closes, 1);
    EXPECT_TRUE(fixture.session.text().startsWith(QStringLiteral("Alphax beta"))) << fixture.session.text().toStdString();
}

// Control states.

struct ParagraphStateCase {
    const char *name;
    ParagraphStyle style;
    SpringButton *SectionTextViewInspectorController::*highlighted;  // null: none
    bool outdentEnabled;
    bool indentEnabled;
};

void PrintTo(const ParagraphStateCase &c, std::ostream *os) { *os << c.name; }

class InspectorParagraphStates : public ::testing::TestWithParam<ParagraphStateCase> {};

// The loop checks the buttons that must stay plain as well as the highlighted one, so a second
// highlight left on by mistake fails the test.
TEST_P(InspectorParagraphStates, HighlightTheParagraphsButtonAndEnableIndentation) {
    const auto &c = GetParam();
    InspectorSession fixture;
    auto &inspector = fixture.inspector;
    const auto theme = InspectorSession::theme();
    ASSERT_TRUE(theme);
    inspector.paragraphStyle = c.style;
    inspector.updateButtons();

    EXPECT_EQ(inspector.decreaseIndentationButton->isEnabled(), c.outdentEnabled);
    EXPECT_EQ(inspector.increaseIndentationButton->isEnabled(), c.indentEnabled);
    for (auto member : {&C::textStyleButtonHeading1, &C::textStyleButtonHeading2, &C::textStyleButtonHeading3,
                        &C::textStyleButtonHeading4, &C::textStyleButtonPreformatted, &C::listStyleButtonBullet,
                        &C::listStyleButtonNumbered, &C::listStyleButtonChecklist}) {
        SpringButton *button = inspector.*member;
        // With a null highlighted this is false for all eight buttons, so body text expects them
        // all in the text colour. For heading6 it is true for the Heading4 button alone.
        const bool wanted = member == c.highlighted;
        EXPECT_TRUE(inkIs(button->image(), wanted ? theme->accentColor() : theme->textColor()))
            << button->toolTip().toStdString() << " ink " << inkColor(button->image()).name().toStdString();
    }
}

// The flags follow the level: body(0) can only go in, a list at level 2 can go both ways, and
// headings can do neither. A ticked checklist item lights the same button as an open one would.
INSTANTIATE_TEST_SUITE_P(
    Inspector, InspectorParagraphStates,
    ::testing::Values(
        ParagraphStateCase{"heading6UsesHeading4Button", ParagraphStyle::heading(HeadingLevel::heading6),
                           &C::textStyleButtonHeading4, false, false},
        ParagraphStateCase{"bodyAtZero", ParagraphStyle::body(0), nullptr, false, true},
        ParagraphStateCase{"numberedAtTwo", ParagraphStyle::list(ListStyle::numbered, 2), &C::listStyleButtonNumbered, true, true},
        ParagraphStateCase{"checkedItem", ParagraphStyle::checklist(1, true), &C::listStyleButtonChecklist, true, true},
        ParagraphStateCase{"preformatted", ParagraphStyle::preformatted(PreformattedContentType::text, 0),
                           &C::textStyleButtonPreformatted, false, true},
        ParagraphStateCase{"heading2", ParagraphStyle::heading(HeadingLevel::heading2), &C::textStyleButtonHeading2, false, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SectionTextViewInspectorController, HalfBoldSelectionIsNotBoldButTypingAttributesAtTheCaretAre) {
    InspectorSession fixture;
    auto &inspector = fixture.inspector;
    const auto theme = InspectorSession::theme();
    ASSERT_TRUE(theme);
    auto &view = *fixture.session.view;
    // The attribute goes straight into the storage, so the view has to be refreshed before the
    // selections below are judged.
    view.textStorage()->addAttribute(QStringLiteral("bold"), true, Range(0, 3));
    view.refreshIfModelChanged();

    // Characters 0 to 2 are bold and 3 to 5 are not. A style counts as active when the whole
    // selection has it, so one plain part is enough to switch it off.
    fixture.session.select(Range(0, 6));
    inspector.updateButtons();
    EXPECT_FALSE(inspector.activeInlineStyles().contains(InlineStyle::bold));
    EXPECT_TRUE(inkIs(inspector.characterStyleButtonBold->image(), theme->textColor()));

    fixture.session.select(Range(0, 3));
    inspector.updateButtons();
    EXPECT_TRUE(inspector.activeInlineStyles().contains(InlineStyle::bold));

    // A caret covers no characters, so the typing attributes decide. Position 8 lies outside the
    // bold run, and adding to the current map leaves italic as the single active style.
    fixture.session.select(Range(8, 0));
    QVariantMap typing = view.currentTypingAttributes();
    typing.insert(QStringLiteral("italic"), true);
    view.setCurrentTypingAttributes(typing);
    inspector.updateButtons();
    EXPECT_EQ(inspector.activeInlineStyles(), QSet<InlineStyle>{InlineStyle::italic});
    EXPECT_TRUE(inkIs(inspector.characterStyleButtonItalic->image(), theme->accentColor()));
    EXPECT_TRUE(inkIs(inspector.characterStyleButtonBold->image(), theme->textColor()));
}

TEST(SectionTextViewInspectorController, BulletButtonFollowsTheListSymbolPreference) {
    InspectorSession fixture;
    auto &inspector = fixture.inspector;
    const auto theme = InspectorSession::theme();
    ASSERT_TRUE(theme);
    // A button without an image gives a null QImage, so that case shows up as a mismatch and not
    // as a null dereference.
    const auto pixelsOf = [](const ImagePtr &image) { return image ? image->render(2) : QImage(); };
    inspector.paragraphStyle = ParagraphStyle::list(ListStyle::bulleted, 0);
    for (const auto preference : {ListStylePreference::dash, ListStylePreference::bullet}) {
        // The same panel is kept for both values, so updateButtons has to read the preference
        // again and may not hold on to the first glyph.
        save(preference);
        inspector.updateButtons();
        const StyleKitImage glyph = preference == ListStylePreference::bullet ? StyleKitImage::keyboardAccessoryBullet
                                                                              : StyleKitImage::keyboardAccessoryDashed;
        // Builds the highlighted look, as the paragraph is a bulleted list. Source-atop paints the
        // accent colour just where the glyph already has ink, so the shape and its transparent
        // surround are kept.
        const ImagePtr expected = theme->image(glyph, false, theme->textColor(), C::glyphSize)
                                      ->coloredVariant(theme->accentColor(), CompositingOperation::sourceAtop);
        EXPECT_EQ(pixelsOf(inspector.listStyleButtonBullet->image()), pixelsOf(expected)) << int(preference);
    }
    // The preference outlives the fixture, so it is removed here to keep later tests from seeing
    // it. The checks in the loop do not end the test when they fail, so this line is still
    // reached.
    Preferences::remove(PreferenceKey::listStyle);
}

TEST(SectionTextViewInspectorController, DateGlyphShowsTheDayWithoutLeadingZero) {
    EXPECT_EQ(C::dayNumberText(9), QStringLiteral("9"));
    EXPECT_EQ(C::dayNumberText(23), QStringLiteral("23"));
    InspectorSession fixture;
    // The glyph depends on the day the test runs, so its size and the presence of ink are checked,
    // not its pixels.
    EXPECT_EQ(fixture.inspector.insertButtonDate->image()->size(), C::glyphSize);
    EXPECT_TRUE(inkColor(fixture.inspector.insertButtonDate->image()).isValid());
}

// The action menu.

namespace {

// Separators have no title and are shown as "-", which keeps the positions in the list equal to
// those in the menu. Submenus appear by title, without their entries.
QStringList menuTitles(QMenu &menu) {
    QStringList titles;
    for (QAction *entry : menu.actions())
        titles.append(entry->isSeparator() ? QStringLiteral("-") : entry->text());
    return titles;
}

// Joins distinct words with single spaces, so wordsText(3) is "w0 w1 w2" and the word count equals
// the argument.
QString wordsText(int count) {
    QStringList list;
    for (int index = 0; index < count; ++index)
        list.append(QStringLiteral("w%1").arg(index));
    return list.join(QLatin1Char(' '));
}

} // namespace

TEST(SectionTextViewInspectorMenu, SelectionCountsReplaceTheParagraphs) {
    InspectorSession fixture({QStringLiteral("abc def and more"), QStringLiteral("x")});
    // Selects "abc def": 7 characters, 6 without the space, 2 words in 1 paragraph. The rest of
    // the first paragraph and the second one must not be counted.
    fixture.session.select(Range(0, 7));
    QMenu menu;
    fixture.inspector.populateActionMenu(&menu);
    const QStringList titles = menuTitles(menu);
    // Stops the test here when entries are missing, because at() below must not be given an index
    // past the end.
    ASSERT_EQ(titles.size(), 7) << titles.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(titles.at(0), QStringLiteral("Copy Selection"));
    EXPECT_EQ(titles.at(1), QStringLiteral("Copy As"));
    EXPECT_EQ(titles.at(2), QStringLiteral("-"));
    EXPECT_EQ(titles.at(4), QStringLiteral("2 words selected"));
    EXPECT_EQ(titles.at(5), QStringLiteral("7 characters (6 without spaces)"));
    EXPECT_EQ(titles.at(6), QStringLiteral("1 paragraphs"));
    // The template keeps its own entries and titles.
    EXPECT_EQ(menuTitles(*fixture.inspector.actionMenu()), (QStringList{"Copy", "Copy As"}));
    ASSERT_TRUE(menu.actions().at(1)->menu());
    EXPECT_EQ(menuTitles(*menu.actions().at(1)->menu()), (QStringList{"Markdown", "HTML"}));
}

// The reading time appears above 100 words and is rounded down at 228 words a minute: 101 words
// give 0 minutes and 456 give 2.
TEST(SectionTextViewInspectorMenu, ReadingTimeFrom101Words) {
    struct Case {
        int words;
        const char *minutes;
    };
    for (const Case c : {Case{100, nullptr}, Case{101, "0 minutes"}, Case{456, "2 minutes"}}) {
        InspectorSession fixture({wordsText(c.words), QStringLiteral("tail")});
        // Covers the first paragraph with its line feed: the index of the line feed plus one is
        // the length.
        fixture.inspector.paragraphRange = Range(0, fixture.session.text().indexOf(QLatin1Char('\n')) + 1);
        // An empty selection at the end, inside "tail", makes the menu count paragraphRange, not
        // selected text and not the caret's paragraph.
        fixture.session.select(Range(fixture.session.text().size(), 0));
        QMenu menu;
        fixture.inspector.populateActionMenu(&menu);
        const QStringList titles = menuTitles(menu);
        EXPECT_EQ(titles.at(0), QStringLiteral("Copy")) << c.words;
        EXPECT_EQ(titles.at(4), QStringLiteral("%1 words").arg(c.words));
        if (c.minutes) {
            ASSERT_EQ(titles.size(), 10) << c.words;
            EXPECT_EQ(titles.at(8), QStringLiteral("Reading Time"));
            EXPECT_EQ(titles.at(9), QString::fromLatin1(c.minutes));
        } else {
            EXPECT_EQ(titles.size(), 7) << c.words;
        }
    }
}

TEST(SectionTextViewInspectorMenu, EmptyOrStaleParagraphShowsOnlyTheCopyEntries) {
    InspectorSession fixture;
    fixture.session.select(Range(3, 0));
    QMenu menu;
    // Tries an empty range, one from 15 to 55 and none at all. The same menu is filled three
    // times, so populateActionMenu must clear old entries or the titles would pile up.
    for (const std::optional<Range> &range : {std::optional<Range>(Range(4, 0)), std::optional<Range>(Range(15, 40)),
                                              std::optional<Range>()}) {
        fixture.inspector.paragraphRange = range;
        fixture.inspector.populateActionMenu(&menu);
        EXPECT_EQ(menuTitles(menu), (QStringList{"Copy", "Copy As"}));
    }
}

TEST(SectionTextViewInspectorMenu, WhiteSpaceSelectionIsCounted) {
    InspectorSession fixture({QStringLiteral("a    b")});
    // Selects just the four spaces. The statistics are still listed, with 0 words, since what
    // matters is that the selection is not empty.
    fixture.session.select(Range(1, 4));
    QMenu menu;
    fixture.inspector.populateActionMenu(&menu);
    const QStringList titles = menuTitles(menu);
    ASSERT_EQ(titles.size(), 7);
    EXPECT_EQ(titles.at(4), QStringLiteral("0 words selected"));
    EXPECT_EQ(titles.at(5), QStringLiteral("4 characters (0 without spaces)"));
}
