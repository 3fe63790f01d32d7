#include <QLabel>
#include "Models/InlineStyle.h"
#include "OndrixMacEditor/SpringButton.h"
#include "OndrixMacEditor/TextEditor/Inspector/InspectorStyleTransitions.h"
#include "OndrixMacEditor/TextEditor/Inspector/SectionTextViewInspectorController.h"
#include "OndrixMacEditor/TextEditor/ParagraphInfoPopover.h"
#include "OndrixMacEditor/TextEditor/SectionTextView.h"
#include "OndrixMacEditor/ThemedDrawing.h"
#include "OndrixMacEditor/Themes/MacTheme.h"
#include "OndrixMacEditor/Themes/ThemeManager.h"
#include "LibraryManager/Preferences/TextStylePreferences.h"
#include "OrvexFoundation/Dates/Day.h"
#include "OrvexFoundation/Dates/Time.h"
#include "Platform/Dates/TimeZone.h"
#include "StyleKit/StyleKit.h"
#include "Editing/SectionTextViewEditor.h"

// How the inspector draws its glyphs: every choice is an image button, and
// the choices in force are recoloured in the theme's accent colour.

namespace ondrix {

namespace {

std::shared_ptr<const MacTheme> inspectorButtonsTheme() {
    return ThemeManager::shared().theme();
}

/// A themed glyph at the inspector's size; untinted without a colour.
ImagePtr inspectorButtonsGlyph(StyleKitImage glyph, const std::optional<Color> &tint) {
    const auto theme = inspectorButtonsTheme();
    if (!theme)
        return nullptr;
    return theme->image(glyph, false, tint, SectionTextViewInspectorController::glyphSize);
}

/// A StyleKit drawing shown at the inspector's size.
ImagePtr inspectorButtonsResized(const ImagePtr &image) {
    if (!image)
        return nullptr;
    return Image::withSize(SectionTextViewInspectorController::glyphSize, false,
                           [image](const QRectF &destination) { return image->draw(destination); });
}

void inspectorButtonsSetNormal(SpringButton *button, StyleKitImage glyph) {
    const auto theme = inspectorButtonsTheme();
    button->setImage(inspectorButtonsGlyph(glyph, theme ? std::optional<Color>(theme->textColor()) : std::nullopt));
}

void inspectorButtonsHighlight(SpringButton *button) {
    const auto theme = inspectorButtonsTheme();
    const ImagePtr current = button->image();
    // A missing image stays missing.
    if (theme && current)
        button->setImage(current->coloredVariant(theme->accentColor(), CompositingOperation::sourceAtop));
}

} // namespace

void SectionTextViewInspectorController::applyCurrentTheme() {
    const auto theme = inspectorButtonsTheme();
    if (!theme)
        return;
    const QColor background = toQColor(theme->popoverBackgroundColor());
    if (auto *popover = qobject_cast<ParagraphInfoPopover *>(window()))
        popover->setBackgroundColor(background);
    backgroundView->setFillColor(background);

    inspectorButtonsSetNormal(decreaseIndentationButton, StyleKitImage::keyboardAccessoryOutdent);
    inspectorButtonsSetNormal(increaseIndentationButton, StyleKitImage::keyboardAccessoryIndent);
    updateButtons();

    const std::pair<SpringButton *, StyleKitImage> untinted[] = {
        {insertButtonTag, StyleKitImage::keyboardAccessoryTag},
        {insertButtonPerson, StyleKitImage::keyboardAccessoryPerson},
        {insertButtonReminder, StyleKitImage::keyboardAccessoryReminder},
        {insertButtonAttachment, StyleKitImage::keyboardAccessoryFile},
        {insertButtonTable, StyleKitImage::keyboardAccessoryTable},
        {insertButtonHorizontalRule, StyleKitImage::keyboardAccessoryHorizontalRule},
        {insertButtonLink, StyleKitImage::keyboardAccessoryLink},
        {insertButtonSoftReturn, StyleKitImage::keyboardAccessorySoftReturn},
    };
    for (const auto &[button, glyph] : untinted)
        button->setImage(inspectorButtonsGlyph(glyph, std::nullopt));

    const platform::TimeZone zone = platform::TimeZone::current();
    insertButtonDate->setImage(inspectorButtonsResized(
        StyleKit::imageOfKeyboardAccessoryDate(dayNumberText(orvex::Day::today(zone).dayInMonth(zone)))));
    const orvex::Time now = orvex::Time::now(zone);
    insertButtonTime->setImage(inspectorButtonsResized(
        StyleKit::imageOfKeyboardAccessoryTime(double(now.minuteInHour(zone)), double(now.hourInDay(zone)))));

    actionButton->setImage(inspectorButtonsGlyph(StyleKitImage::keyboardAccessoryGear, theme->inspectorLabelColor()));

    const QColor labelColor = toQColor(theme->inspectorLabelColor());
    const QColor dividerColor = toQColor(theme->inspectorDividerColor());
    if (QWidget *rows = paragraphLabel->parentWidget()) {
        for (QObject *child : rows->children()) {
            if (auto *box = qobject_cast<InspectorBox *>(child)) {
                box->setFillColor(dividerColor);
            } else if (auto *label = qobject_cast<QLabel *>(child)) {
                QPalette palette = label->palette();
                palette.setColor(QPalette::WindowText, labelColor);
                label->setPalette(palette);
            }
        }
    }
}

QString SectionTextViewInspectorController::dayNumberText(int dayInMonth) {
    return QString::number(dayInMonth);
}

void SectionTextViewInspectorController::updateButtons() {
    const auto indentation = paragraphStyle.indentationLevel();
    decreaseIndentationButton->setEnabled(indentation && *indentation > 0);
    increaseIndentationButton->setEnabled(true);

    const bool bullets = retrieve<ListStylePreference>() == ListStylePreference::bullet;
    inspectorButtonsSetNormal(textStyleButtonHeading1, StyleKitImage::keyboardAccessoryHeading);
    inspectorButtonsSetNormal(textStyleButtonHeading2, StyleKitImage::keyboardAccessorySubheading);
    inspectorButtonsSetNormal(textStyleButtonHeading3, StyleKitImage::keyboardAccessoryMinorHeading);
    inspectorButtonsSetNormal(textStyleButtonHeading4, StyleKitImage::keyboardAccessoryMinorSubheading);
    inspectorButtonsSetNormal(textStyleButtonPreformatted, StyleKitImage::keyboardAccessoryPreformatted);
    inspectorButtonsSetNormal(listStyleButtonBullet, bullets ? StyleKitImage::keyboardAccessoryBullet
                                                             : StyleKitImage::keyboardAccessoryDashed);
    inspectorButtonsSetNormal(listStyleButtonNumbered, StyleKitImage::keyboardAccessoryNumber);
    inspectorButtonsSetNormal(listStyleButtonChecklist, StyleKitImage::keyboardAccessoryChecklist);

    if (SpringButton *active = activeParagraphButton()) {
        inspectorButtonsHighlight(active);
        if (paragraphStyle.styleCase() == ParagraphStyle::Case::heading) {
            decreaseIndentationButton->setEnabled(false);
            increaseIndentationButton->setEnabled(false);
        }
    }

    const QSet<InlineStyle> active = activeInlineStyles();
    const auto theme = inspectorButtonsTheme();
    const std::pair<SpringButton *, StyleKitImage> characterButtons[] = {
        {characterStyleButtonBold, StyleKitImage::keyboardAccessoryBold},
        {characterStyleButtonItalic, StyleKitImage::keyboardAccessoryItalic},
        {characterStyleButtonUnderline, StyleKitImage::keyboardAccessoryUnderline},
        {characterStyleButtonStrikethrough, StyleKitImage::keyboardAccessoryStrikethrough},
        {characterStyleButtonFixedWidth, StyleKitImage::keyboardAccessoryFixedWidth},
        {characterStyleButtonSuperscript, StyleKitImage::keyboardAccessorySuperscript},
        {characterStyleButtonSubscript, StyleKitImage::keyboardAccessorySubscript},
    };
    const QList<InlineStyle> &styles = InspectorStyleTransitions::buttonInlineStyles();
    for (qsizetype index = 0; index < styles.size(); ++index) {
        const auto &[button, glyph] = characterButtons[index];
        if (theme)
            button->setImage(inspectorButtonsGlyph(glyph, active.contains(styles.at(index)) ? theme->accentColor()
                                                                                             : theme->textColor()));
    }

    insertButtonStar->setImage(inspectorButtonsGlyph(
        isStarred ? StyleKitImage::keyboardAccessoryStarred : StyleKitImage::keyboardAccessoryStar, std::nullopt));
}

SpringButton *SectionTextViewInspectorController::activeParagraphButton() const {
    switch (paragraphStyle.styleCase()) {
    case ParagraphStyle::Case::body:
        return nullptr;
    case ParagraphStyle::Case::heading:
        switch (paragraphStyle.headingLevel().value_or(HeadingLevel::heading1)) {
        case HeadingLevel::heading1:
            return textStyleButtonHeading1;
        case HeadingLevel::heading2:
            return textStyleButtonHeading2;
        case HeadingLevel::heading3:
            return textStyleButtonHeading3;
        default:
            // Headings 5 and 6 have no button of their own.
            return textStyleButtonHeading4;
        }
    case ParagraphStyle::Case::list:
        return paragraphStyle.listProperties() && paragraphStyle.listProperties()->listStyle == ListStyle::numbered
                   ? listStyleButtonNumbered
                   : listStyleButtonBullet;
    case ParagraphStyle::Case::checklist:
        return listStyleButtonChecklist;
    case ParagraphStyle::Case::preformatted:
        return textStyleButtonPreformatted;
    }
    return nullptr;
}

QSet<InlineStyle> SectionTextViewInspectorController::activeInlineStyles() const {
    QSet<InlineStyle> active;
    if (!sectionTextView)
        return active;
    const platform::Range selected = sectionTextView->selectedRange();
    QList<InlineStyle> covering;
    if (const auto editor = sectionTextView->sectionTextViewEditor())
        covering = editor->inlineStyles(selected);
    const QVariantMap typing = sectionTextView->typingAttributes();
    for (const InlineStyle style : InspectorStyleTransitions::buttonInlineStyles()) {
        // Only styles over the whole selection count; at an insertion point
        // the typing attributes say what the next letter gets.
        if (covering.contains(style) || (selected.isInsertionPoint() && typing.contains(rawValue(style))))
            active.insert(style);
    }
    return active;
}

} // namespace ondrix
