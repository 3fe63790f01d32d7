/*
 * Closes the pending text into a paragraph with the style of the current context, and turns CSS
 * margins into indent levels. Blocks call finishParagraph when they open and when they close.
 */
#include "ImportExport/Markup/ENMLState.h"
#include "ImportExport/Markup/MarkupNumberText.h"
#include "OrvexFoundation/Logging/Logger.h"

namespace ondrix {

void ENMLState::finishParagraph(bool force, const QString &elementName) {
    const double size = currentSize.value_or(0);
    // Only the opening call of a "br" keeps an empty line; the closing call passes force, so one
    // break does not make two.
    const bool keepsEmptyCodeLine = !force && styleState.isCodeblock && elementName == QLatin1String("br");
    const bool made = keepsEmptyCodeLine || !text.string().trimmed().isEmpty() || !attachments.isEmpty();
    if (made) {
        ParagraphStyle style;
        // The first match wins: check box, list, code block, heading, then body.
        if (checkboxState) {
            style = ParagraphStyle::checklist(styleState.indent, *checkboxState);
            checkboxState.reset();
        } else if (styleState.listStyle) {
            style = ParagraphStyle::list(*styleState.listStyle, styleState.indent);
        } else if (styleState.isCodeblock) {
            style = ParagraphStyle::preformatted(PreformattedContentType::text, styleState.indent);
        } else if (styleState.heading) {
            style = ParagraphStyle::heading(*styleState.heading);
        } else {
            style = ParagraphStyle::body(styleState.indent);
        }
        info.append(ENMLParagraph{size, text, style, attachments});
        headingSizes.insert(size);
    }
    // Cleared even when no paragraph was made, so blank text and its size do not reach the next
    // one.
    text = platform::MutableAttributedString();
    attachments.clear();
    currentSize.reset();
}

void ENMLState::setIndent(const QString &from) {
    const QStringList parts = from.split(QLatin1Char('p'));
    if (parts.size() != 2 || parts.at(1) != QLatin1String("x"))
        return;
    const qint64 pixels = markupnumbertext::integerValue(parts.at(0));
    if (pixels < 0) {
        orvex::Log().warning([&] { return QStringLiteral("ignored negative margin ") + QString::number(pixels); });
        return;
    }
    // Each full 40 pixels is one level: "80px" gives 2 and "39px" gives 0.
    styleState.indent = quint64(pixels / 40);
}

} // namespace ondrix
