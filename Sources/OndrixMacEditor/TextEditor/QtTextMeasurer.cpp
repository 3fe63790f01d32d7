#include "OndrixMacEditor/TextEditor/QtTextMeasurer.h"
#include <QFontMetricsF>
#include <algorithm>
#include <cmath>
#include "OndrixMacEditor/TextEditor/TextDocumentMirror.h"
#include "Platform/TextStyles/TextAttributeName.h"
#include "Platform/TextStyles/TextParagraphStyle.h"
#include "Platform/Values/AttributedString.h"

namespace ondrix {

namespace {

bool qtTextMeasurerEndsLine(QChar character) {
    const char16_t c = character.unicode();
    return c == u'\n' || c == u'\r' || c == 0x2028 || c == 0x2029;
}

} // namespace

TextMeasurer::Size QtTextMeasurer::size(const platform::AttributedString &text) const {
    // Each line: its width is the sum of its runs' advances, its height the
    // largest line spacing of its fonts, within the paragraph's limits.
    Size result;
    double lineWidth = 0;
    double lineHeight = 0;
    double minimum = 0;
    double maximum = 0;
    bool lineHasText = false;
    const auto finishLine = [&] {
        if (!lineHasText)
            lineHeight = QFontMetricsF(TextDocumentMirror::qFontForAttributes({})).lineSpacing();
        double height = std::max(lineHeight, minimum);
        if (maximum > 0)
            height = std::min(height, maximum);
        result.width = std::max(result.width, lineWidth);
        result.height += height;
        lineWidth = 0;
        lineHeight = 0;
        lineHasText = false;
    };
    const QString string = text.string();
    for (const platform::AttributeRun &run : text.runs()) {
        const QFontMetricsF metrics(TextDocumentMirror::qFontForAttributes(run.attributes));
        const QVariant style = run.attributes.value(platform::TextAttributeName::paragraphStyle);
        if (style.canConvert<platform::TextParagraphStyle>()) {
            const auto paragraph = style.value<platform::TextParagraphStyle>();
            minimum = paragraph.minimumLineHeight;
            maximum = paragraph.maximumLineHeight;
        }
        qsizetype start = run.range.location;
        for (qsizetype index = run.range.location; index <= run.range.end(); ++index) {
            const bool atEnd = index == run.range.end();
            if (!atEnd && !qtTextMeasurerEndsLine(string.at(index)))
                continue;
            if (index > start || !atEnd) {
                lineWidth += metrics.horizontalAdvance(string.mid(start, index - start));
                lineHeight = std::max(lineHeight, metrics.lineSpacing());
                lineHasText = true;
            }
            if (!atEnd)
                finishLine();
            start = index + 1;
        }
    }
    finishLine();
    result.width = std::ceil(result.width);
    return result;
}

} // namespace ondrix
