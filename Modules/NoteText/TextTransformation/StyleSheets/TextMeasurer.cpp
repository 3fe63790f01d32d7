/*
 * Estimates text size without real fonts and holds the measurer that the whole process shares.
 * shared() returns the installed measurer, or the fixed-metric one when none is installed. The
 * fixed one splits text at line separators, sizes each line from its font sizes and paragraph
 * limits, then takes the widest line and the sum of the heights.
 */
#include "TextTransformation/StyleSheets/TextMeasurer.h"

#include <mutex>
#include "Platform/Text/StringUtilities.h"
#include "Platform/TextStyles/Font.h"
#include "Platform/TextStyles/TextAttributeName.h"
#include "Platform/TextStyles/TextParagraphStyle.h"
#include "Platform/Values/AttributedString.h"

namespace ondrix {

namespace {

constexpr double defaultFontSize = 12;
constexpr double lineHeightPerPoint = 1.2;
constexpr double widthPerPoint = 0.5;

std::mutex measurerMutex;

// Callers must hold measurerMutex, because the returned reference gives direct access to the
// shared pointer.
std::shared_ptr<const TextMeasurer> &installed() {
    static std::shared_ptr<const TextMeasurer> measurer;
    return measurer;
}

// A missing or foreign value counts as 12 points.
double fontSizeOf(const QVariant &value) {
    return value.typeId() == qMetaTypeId<platform::Font>() ? value.value<platform::Font>().pointSize() : defaultFontSize;
}

} // namespace

TextMeasurer::~TextMeasurer() = default;

std::shared_ptr<const TextMeasurer> TextMeasurer::shared() {
    static const auto fixed = std::make_shared<FixedMetricTextMeasurer>();
    const std::lock_guard lock(measurerMutex);
    // Returns a copy of the pointer made under the lock, so a measurer in use survives being
    // replaced.
    return installed() ? installed() : fixed;
}

void TextMeasurer::setShared(std::shared_ptr<const TextMeasurer> measurer) {
    const std::lock_guard lock(measurerMutex);
    // Installing null brings back the fixed measurer.
    installed() = std::move(measurer);
}

TextMeasurer::Size FixedMetricTextMeasurer::size(const platform::AttributedString &text) const {
    Size total;
    const QString string = text.string();
    qsizetype lineStart = 0;
    // Two characters at 12 points give a width of 2 × 12 × 0.5 = 12 and a height of 14.4.
    const auto measureLine = [&](qsizetype end) {
        double largest = 0;
        double width = 0;
        platform::TextParagraphStyle paragraph;
        if (end > lineStart) {
            text.enumerateAttributes(platform::Range(lineStart, end - lineStart), {},
                                     [&](const platform::Attributes &attributes, platform::Range run, bool &) {
                const double size = fontSizeOf(attributes.value(platform::TextAttributeName::font));
                largest = std::max(largest, size);
                width += double(run.length) * size * widthPerPoint;
                const QVariant style = attributes.value(platform::TextAttributeName::paragraphStyle);
                // When runs differ, the last one with a paragraph style decides the limits.
                if (style.typeId() == qMetaTypeId<platform::TextParagraphStyle>())
                    paragraph = style.value<platform::TextParagraphStyle>();
            });
        } else {
            // An empty line has no run to read, so it gets the default size and no width.
            largest = defaultFontSize;
        }
        // The minimum is applied first, so a positive maximum wins if they conflict; zero means no
        // maximum.
        double height = std::max(largest * lineHeightPerPoint, paragraph.minimumLineHeight);
        if (paragraph.maximumLineHeight > 0)
            height = std::min(height, paragraph.maximumLineHeight);
        total.width = std::max(total.width, width);
        total.height += height;
    };
    for (qsizetype index = 0; index < string.size(); ++index) {
        if (platform::isLineSeparator(string.at(index).unicode())) {
            measureLine(index);
            lineStart = index + 1;
        }
    }
    // A trailing separator adds no extra line, but wholly empty text still counts as one line,
    // 14.4 high.
    if (lineStart < string.size() || string.isEmpty())
        measureLine(string.size());
    return total;
}

} // namespace ondrix
