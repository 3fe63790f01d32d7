/*
 * Gives tests a complete screen style sheet with predictable fonts and colours. A class template
 * sits on top of whichever screen sheet it is given and overrides its hooks: text colour, fonts
 * and inline styles are answered here, nearly everything else is passed to one generic sheet held
 * as a member. Size, spacing and line height live only in that member, so setters and getters meet
 * there. Two final classes pick the base; the one on the plain screen sheet also supplies symbols,
 * tokens and check boxes.
 */
#pragma once
#include <QUrl>
#include "Models/CalendarManagerReminder.h"
#include "OrvexFoundation/Core/StringAttribute.h"
#include "Platform/TextStyles/TextAttributeName.h"
#include "Platform/Values/AttributedString.h"
#include "TextTransformation/StyleSheets/GenericSectionStyleSheet.h"
#include "TextTransformation/ScreenStyleSheets/RichTextSectionStyleSheet.h"

namespace transformertest {

/// A screen style sheet with Lato fonts (bold headings, sized from the body
/// size) and black text; what screen sheets leave to their platform goes to
/// a generic sheet.
template <typename Base>
class ScreenStyleSheetDoubleOf : public Base {
public:
    using Base::applyVisualAttributes;
    using Base::attributedString;
    using Base::bodyFontSize;
    using Base::font;
    using Base::removeVisualAttributes;

    ondrix::TextSize textSize() const override { return m_generic.textSize(); }
    // The setters keep no copy here. The value goes into the generic sheet, so the getters above
    // and the calls forwarded further down work from the same settings.
    void setTextSize(ondrix::TextSize size) override { m_generic.setTextSize(size); }
    ondrix::TextSpacing textSpacing() const override { return m_generic.textSpacing(); }
    void setTextSpacing(ondrix::TextSpacing spacing) override { m_generic.setTextSpacing(spacing); }
    double emptyLineHeight() const override { return m_generic.emptyLineHeight(); }
    void setEmptyLineHeight(double height) override { m_generic.setEmptyLineHeight(height); }

    platform::Color textColor() const override { return platform::Color::black(); }
    // Builds the map anew on each call, so it follows the body size of that moment. With a body of
    // 16, headings 1 to 3 come out bold at 32, 24 and 20, headings 4 to 6 bold at 16, and
    // preformatted text monospaced at 16.
    QMap<ondrix::FontStyle, platform::Font> fontsByStyle() const override {
        // The base depends on the template parameter, so this unqualified call compiles only
        // because of the using declaration for it above.
        const double body = bodyFontSize();
        const platform::Font bold(QStringLiteral("Lato"), body, platform::FontTrait::bold);
        return {{ondrix::FontStyle::heading1, bold.withSize(body * 2)}, {ondrix::FontStyle::heading2, bold.withSize(body * 1.5)},
                {ondrix::FontStyle::heading3, bold.withSize(body * 1.25)}, {ondrix::FontStyle::heading4, bold},
                {ondrix::FontStyle::heading5, bold}, {ondrix::FontStyle::heading6, bold},
                {ondrix::FontStyle::body, platform::Font(QStringLiteral("Lato"), body)},
                {ondrix::FontStyle::checklist, platform::Font(QStringLiteral("Lato"), body)},
                {ondrix::FontStyle::list, platform::Font(QStringLiteral("Lato"), body)},
                {ondrix::FontStyle::preformatted, platform::Font::monospacedSystemFont(body)}};
    }
    // Adds one trait to the font passed in. This override would hide the base's other overloads of
    // the name, which the using declaration keeps reachable.
    platform::Font font(ondrix::InlineStyle byAdding, const platform::Font &to) const override {
        switch (byAdding) {
        case ondrix::InlineStyle::bold: return to.addingTraits(platform::FontTrait::bold);
        case ondrix::InlineStyle::italic: return to.addingTraits(platform::FontTrait::italic);
        // Styles that are not a matter of font traits, underline among them, leave the font as it
        // is; underline is expressed as an attribute below.
        default: return to;
        }
    }
    // Underline alone yields an attribute; for other inline styles the list is empty.
    QList<orvex::StringAttribute> visualAttributes(ondrix::InlineStyle forStyle) const override {
        if (forStyle == ondrix::InlineStyle::underline)
            return {orvex::StringAttribute(platform::TextAttributeName::underlineStyle, 1)};
        return {};
    }

    std::optional<QString> reminderList(const QString &withName) override { return m_generic.reminderList(withName); }
    std::optional<ondrix::CalendarManagerReminder> scheduledReminder(const ondrix::CalendarManagerReminder &reminder,
                                                                     const QString &forTagIdentifier) override {
        return m_generic.scheduledReminder(reminder, forTagIdentifier);
    }
    void addLinkToReminder(const ondrix::CalendarManagerReminder &reminder, const QString &forTagIdentifier) override {
        m_generic.addLinkToReminder(reminder, forTagIdentifier);
    }
    std::optional<QUrl> fileURL(const QString &forBlobIdentifiedBy) override { return m_generic.fileURL(forBlobIdentifiedBy); }
    platform::Color horizontalRuleColor() const override { return m_generic.horizontalRuleColor(); }
    double tableCellMaximumWidth() const override { return m_generic.tableCellMaximumWidth(); }
    double tableCellTextAreaMinimumHeight() const override { return m_generic.tableCellTextAreaMinimumHeight(); }
    platform::Color tableHighlightColor() const override { return m_generic.tableHighlightColor(); }
    platform::Color tableSelectionColor() const override { return m_generic.tableSelectionColor(); }
    platform::Color tableButtonForegroundColorForHighlightedCell() const override {
        return m_generic.tableButtonForegroundColorForHighlightedCell();
    }
    platform::Color tableButtonForegroundColorForTraversingSelection() const override {
        return m_generic.tableButtonForegroundColorForTraversingSelection();
    }
    double verticalPaddingAroundWidget() const override { return m_generic.verticalPaddingAroundWidget(); }
    platform::AttributedString reminderIcon(const ondrix::CalendarManagerReminder &representing) override {
        return m_generic.reminderIcon(representing);
    }
    // Fixed, whatever the generic sheet would say, which goes with the fixed black text.
    bool drawAttachmentsWithDarkAppearance() const override { return false; }
    platform::AttributedString attributedString(const ondrix::AttachmentDisplayInfo &forInfo) override {
        return m_generic.attributedString(forInfo);
    }
    // The text is passed on by reference, so the generic sheet works on the caller's own string.
    void addLink(platform::MutableAttributedString &to, platform::Range in, const QString &urlString) override {
        m_generic.addLink(to, in, urlString);
    }
    QString linkAttributeKey() const override { return m_generic.linkAttributeKey(); }
    QString listMarkerSymbol() const override { return m_generic.listMarkerSymbol(); }

protected:
    // Held by value, so settings made on one double don't reach another. Protected because the
    // check box override in the derived class forwards to it too.
    ondrix::GenericSectionStyleSheet m_generic;
};

/// With a star symbol of one character, no tokens and the generic check box.
class ScreenStyleSheetDouble final : public ScreenStyleSheetDoubleOf<ondrix::ScreenSectionStyleSheet> {
public:
    // The tag is ignored: every standard tag gives the same plain string, so a test can't tell
    // tags apart by their symbol.
    platform::AttributedString symbol(ondrix::InlineMetadata::StandardTag) override {
        return platform::AttributedString(QString(QChar(0x2605)));
    }
    // Leaves the text exactly as passed, so its length and the ranges into it stay valid.
    void addToken(ondrix::TokenType, platform::MutableAttributedString &, const orvex::StringAttribute &,
                  platform::Range) override {}
    // Edits the caller's text in place and hands back the range the generic sheet reports.
    platform::Range insertCheckbox(platform::MutableAttributedString &atBeginningOf, bool isChecked) override {
        return m_generic.insertCheckbox(atBeginningOf, isChecked);
    }
};

/// The rich-text sheet draws its own check boxes, symbols and tokens.
class RichTextStyleSheetDouble final : public ScreenStyleSheetDoubleOf<ondrix::RichTextSectionStyleSheet> {};

} // namespace transformertest
