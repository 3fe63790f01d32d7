#include <QScrollBar>
#include "Models/ParagraphStyle.h"
#include "OndrixMacEditor/EditorTexts.h"
#include "OndrixMacEditor/TextEditor/SectionTextView.h"
#include "OndrixMacEditor/TextEditor/SectionTextViewPasteboard.h"
#include "OndrixMacEditor/TextEditor/TextDocumentMirror.h"
#include "OndrixMacEditor/Themes/MacTheme.h"
#include "OndrixMacEditor/Themes/ThemeManager.h"
#include "OndrixMacEditor/ThemedDrawing.h"
#include "Platform/Pasteboard/Pasteboard.h"
#include "Platform/Text/StringUtilities.h"
#include "Platform/TextStyles/Color.h"
#include "Platform/TextStyles/TextAttributeName.h"
#include "Platform/Values/AttributedString.h"
#include "Editing/SectionTextViewEditor.h"
#include "TextTransformation/StyleSheets/SectionStyleSheet.h"

// What the body editor answers the rest of the system: its empty-note
// placeholder, which pasteboards may bring file promises, and the search for
// headings that lets assistive technology jump between them.

namespace ondrix {

using platform::Range;

platform::AttributedString SectionTextView::placeholderAttributedString() const {
    const QString text =
        localizedText(QStringLiteral("textEditor.emptyNotePlaceholder"), QStringLiteral("Start writing your note"));
    platform::MutableAttributedString placeholder{platform::AttributedString(text)};
    // The body font of the editor's style sheet, at indentation level 0.
    if (const auto editor = m_editor.lock(); editor && editor->sectionStyleSheet())
        editor->sectionStyleSheet()->applyVisualAttributes(placeholder, ParagraphStyle::body(0));
    // The colour of the theme current now.
    if (const auto theme = ThemeManager::shared().theme()) {
        const QColor colour = toQColor(theme->placeholderTextColor());
        placeholder.addAttribute(
            platform::TextAttributeName::foregroundColor,
            QVariant::fromValue(platform::Color::deviceRGB(colour.redF(), colour.greenF(), colour.blueF(), colour.alphaF())),
            placeholder.wholeRange());
    }
    return placeholder;
}

bool SectionTextView::shouldReceiveFilePromises(const platform::Pasteboard &from) {
    return SectionTextViewPasteboard::acceptsFilePromises(from);
}

std::optional<Range> SectionTextView::headingSearch(const platform::AttributedString &text,
                                                    std::optional<Range> currentItem, bool forward) {
    const qsizetype length = text.length();
    qsizetype start = 0;
    if (currentItem) {
        const Range paragraph = platform::paragraphRange(text.string(), *currentItem);
        start = forward ? paragraph.end() : paragraph.location - 1;
    }
    if (start < 0 || start >= length)
        return std::nullopt;
    const Range searched = forward ? Range(start, length - start) : Range(0, start);
    std::optional<Range> found;
    platform::AttributedString::EnumerationOptions options;
    if (!forward)
        options |= platform::AttributedStringEnumerationOption::reverse;
    text.enumerateAttribute(rawValue(ParagraphStyle::AttributeKey::heading), searched, options,
                            [&](const QVariant &value, Range run, bool &stop) {
                                if (!value.isValid() || run.length == 0)
                                    return;
                                found = run;
                                stop = true;
                            });
    return found;
}

std::optional<Range> SectionTextView::findHeading(std::optional<Range> currentItem, bool forward) {
    const std::optional<Range> heading = headingSearch(*textStorage(), currentItem, forward);
    if (heading) {
        refreshIfModelChanged();
        const QRectF box = mirror().boundingRect(heading->location).translated(textContainerOrigin());
        QScrollBar *bar = verticalScrollBar();
        if (box.top() < 0)
            bar->setValue(bar->value() + int(std::floor(box.top())));
        else if (box.bottom() > viewport()->height())
            bar->setValue(bar->value() + int(std::ceil(box.bottom() - viewport()->height())));
    }
    return heading;
}

} // namespace ondrix
