/*
 * Breaks a text into the lines that fit a width, a height and a line limit, and shortens it with
 * an ellipsis when it needs more. layoutText first works out how many lines are allowed, then
 * breaks the whole text, and turns to a truncation mode only if that gives too many. Lines and
 * their widths travel as two parallel lists, which must stay equally long because drawing reads
 * them by the same index.
 */
#include "OndrixWidgetKit/Display/Runtime/TextLayout.h"

#include <QFontMetricsF>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <cmath>
#include <limits>

namespace ondrix::widgetui {

namespace {

const QString ellipsis = QString(QChar(0x2026));

/// Wide enough to never wrap.
constexpr double unlimitedWidth = 1.0e6;

struct Broken {
    QStringList lines;
    QList<double> widths;
};

Broken breakLines(const QString &text, const QFont &font, double width) {
    QString prepared = text;
    // QTextLayout breaks at the line separator, not at a newline. The swap is one character for
    // one, so positions stay the same.
    prepared.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(prepared, font);
    QTextOption option;
    // Breaks between words, and inside a word only when it is too long for a line.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    Broken broken;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(0.0, width));
        QString lineText = prepared.mid(line.textStart(), line.textLength());
        // A line's range includes the spaces and the separator it ended at, which are not part of
        // what is shown.
        while (!lineText.isEmpty() && (lineText.back().isSpace() || lineText.back() == QChar::LineSeparator))
            lineText.chop(1);
        broken.lines.append(lineText);
        broken.widths.append(line.naturalTextWidth());
    }
    layout.endLayout();
    // Callers can count on at least one line, so an empty text still has the height of one.
    if (broken.lines.isEmpty()) {
        broken.lines.append(QString());
        broken.widths.append(0.0);
    }
    return broken;
}

QString singleLine(QString text) {
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

/// Keeps `count` characters of the text, half from its start and half from
/// its end, without splitting a surrogate pair.
QString keptAroundMiddle(const QString &text, qsizetype count) {
    // An odd count favours the start: 5 keeps three characters in front and two behind.
    qsizetype headLength = (count + 1) / 2;
    qsizetype tailLength = count - headLength;
    if (headLength > 0 && text.at(headLength - 1).isHighSurrogate())
        --headLength;
    if (tailLength > 0 && text.at(text.size() - tailLength).isLowSurrogate())
        --tailLength;
    return text.left(headLength).trimmed() + ellipsis + text.right(tailLength).trimmed();
}

Broken middleTruncated(const QString &text, const QFont &font, double width, int maxLines) {
    const QFontMetricsF metrics(font);
    if (maxLines == 1) {
        // Eliding works on a single line, so newlines become spaces first.
        const QString elided = metrics.elidedText(singleLine(text), Qt::ElideMiddle, width);
        return {{elided}, {metrics.horizontalAdvance(elided)}};
    }
    // The largest number of kept characters whose text still fits: fitting
    // only gets harder the more is kept, so a binary search finds it.
    qsizetype low = 0;
    // The caller has found the whole text too long, so at least one character must go.
    qsizetype high = text.size() - 1;
    while (low < high) {
        // Rounds up so that low moves on each time; with 4 and 5, rounding down would try 4
        // forever.
        const qsizetype middle = (low + high + 1) / 2;
        if (breakLines(keptAroundMiddle(text, middle), font, width).lines.size() <= maxLines)
            low = middle;
        else
            high = middle - 1;
    }
    // The search never tries keeping 0 characters, so the line count is checked once more below.
    Broken broken = breakLines(keptAroundMiddle(text, low), font, width);
    while (broken.lines.size() > maxLines) {
        broken.lines.removeLast();
        broken.widths.removeLast();
    }
    return broken;
}

} // namespace

QSizeF TextLines::size() const {
    double width = 0.0;
    for (double lineWidth : lineWidths)
        width = std::max(width, lineWidth);
    return {std::ceil(width), lineHeight * double(lines.size())};
}

TextLines layoutText(const QString &text, const QFont &font, std::optional<double> width,
                     std::optional<double> height, std::optional<int> lineLimit, TruncationMode truncation) {
    const QFontMetricsF metrics(font);
    TextLines result;
    result.lineHeight = std::ceil(metrics.lineSpacing());
    result.ascent = metrics.ascent();

    // A limit of zero or less still shows one line.
    int maxLines = std::max(1, lineLimit.value_or(std::numeric_limits<int>::max()));
    if (height && std::isfinite(*height) && result.lineHeight > 0.0) {
        // The half point forgives a height just short of a full line: with lines of 16, a height
        // of 47.6 gives 48.1 / 16 and so 3 lines.
        const double fitting = std::floor((std::max(0.0, *height) + 0.5) / result.lineHeight);
        // Compares as doubles before converting, so a huge quotient cannot overflow the int; one
        // line stays even when the height is too small for it.
        maxLines = std::clamp(fitting < double(maxLines) ? int(fitting) : maxLines, 1, maxLines);
    }
    const double lineWidth = width && std::isfinite(*width) ? std::max(0.0, *width) : unlimitedWidth;

    Broken broken = breakLines(text, font, lineWidth);
    if (broken.lines.size() > maxLines) {
        result.isTruncated = true;
        switch (truncation) {
        case TruncationMode::middle: broken = middleTruncated(text, font, lineWidth, maxLines); break;
        case TruncationMode::head:
            if (maxLines == 1) {
                const QString elided = metrics.elidedText(singleLine(text), Qt::ElideLeft, lineWidth);
                broken = {{elided}, {metrics.horizontalAdvance(elided)}};
                break;
            }
            [[fallthrough]];
        case TruncationMode::tail: {
            // The lines before the last stay as they broke; the last takes
            // the rest of the text, cut at its end.
            QString rest;
            qsizetype consumed = 0;
            QString prepared = singleLine(text);
            // Looks for each kept line after the end of the one before, to learn where the rest
            // begins. For "red green blue" broken at each word with two lines allowed, consumed
            // ends at 3 and "green blue" goes into the last line. A line that is not found leaves
            // consumed as it was.
            for (int index = 0; index < maxLines - 1; ++index) {
                const qsizetype at = prepared.indexOf(broken.lines.at(index), consumed);
                consumed = at < 0 ? consumed : at + broken.lines.at(index).size();
            }
            rest = prepared.mid(consumed).trimmed();
            const QString last = metrics.elidedText(rest, Qt::ElideRight, lineWidth);
            broken.lines = broken.lines.mid(0, maxLines - 1);
            broken.widths = broken.widths.mid(0, maxLines - 1);
            broken.lines.append(last);
            broken.widths.append(metrics.horizontalAdvance(last));
            break;
        }
        }
    }
    result.lines = broken.lines;
    result.lineWidths = broken.widths;
    return result;
}

} // namespace ondrix::widgetui
