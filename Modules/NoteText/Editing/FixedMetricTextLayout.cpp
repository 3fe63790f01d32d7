/*
 * Answers where characters sit on a grid and which character a point falls on. Each query breaks
 * the text into rows anew with lines() and keeps none of them, so a new line width takes effect at
 * the next call and the cost of a query grows with the text. boundingRect goes from an index to a
 * row and column, the two index methods go back from a point, and they all rely on lines() giving
 * at least one row.
 */
#include "Editing/FixedMetricTextLayout.h"
#include <QPointF>
#include <algorithm>
#include <cmath>
#include "Platform/Values/AttributedString.h"

namespace ondrix {

SectionTextLayout::~SectionTextLayout() = default;

namespace {

bool endsLine(QChar character) {
    const char16_t c = character.unicode();
    return c == u'\n' || c == u'\r' || c == 0x2028 || c == 0x2029 || c == 0x85;
}

} // namespace

FixedMetricTextLayout::FixedMetricTextLayout(std::shared_ptr<const platform::AttributedString> text,
                                             qreal characterWidth, qreal lineHeight, qreal lineWidth)
    : m_text(std::move(text)), m_characterWidth(characterWidth), m_lineHeight(lineHeight), m_lineWidth(lineWidth) {}

qsizetype FixedMetricTextLayout::charactersPerLine() const {
    // A width of 35 with characters 10 wide gives 3. The minimum of 1 matters because lines()
    // tests for a full line before it counts a character: with 0 it would put out an empty row and
    // then let the line run on.
    return std::max<qsizetype>(1, qsizetype(std::floor(m_lineWidth / m_characterWidth)));
}

QList<FixedMetricTextLayout::Line> FixedMetricTextLayout::lines() const {
    // The line-ending character belongs to the line it ends; a full line
    // breaks before the next character.
    const QString string = m_text->string();
    const qsizetype perLine = charactersPerLine();
    QList<Line> result;
    Line line;
    for (qsizetype i = 0; i < string.size(); ++i) {
        // A line ending may exceed the limit: at 3 per line "abc\n" is one row of length 4, while
        // "abcd" becomes rows of 3 and 1.
        if (line.length == perLine && !endsLine(string.at(i))) {
            result.append(line);
            line = Line{i, 0};
        }
        ++line.length;
        if (endsLine(string.at(i))) {
            result.append(line);
            line = Line{i + 1, 0};
        }
    }
    // Appended even when empty, so an empty text has one row and "a\n" has two, the second for the
    // caret after the break.
    result.append(line);
    return result;
}

QRectF FixedMetricTextLayout::boundingRect(qsizetype characterIndex) const {
    const QList<Line> all = lines();
    for (qsizetype row = 0; row < all.size(); ++row) {
        const Line &line = all.at(row);
        // Rows follow each other without gaps, so the first one ending beyond the index holds it;
        // an index at the text's end falls to the last row.
        if (characterIndex < line.start + line.length || row == all.size() - 1) {
            const qsizetype column = std::clamp<qsizetype>(characterIndex - line.start, 0, line.length);
            const bool atEnd = characterIndex >= m_text->length();
            return QRectF(qreal(column) * m_characterWidth, qreal(row) * m_lineHeight, atEnd ? 0 : m_characterWidth,
                          m_lineHeight);
        }
    }
    return {};
}

qreal FixedMetricTextLayout::usedHeight() const {
    return qreal(lines().size()) * m_lineHeight;
}

qsizetype FixedMetricTextLayout::characterIndex(QPointF at) const {
    const QList<Line> all = lines();
    // Points above the text go to the first row, points below it to the last.
    const qsizetype row = std::clamp<qsizetype>(qsizetype(std::floor(at.y() / m_lineHeight)), 0, all.size() - 1);
    const Line &line = all.at(row);
    const bool lastLine = row == all.size() - 1;
    // A click past the end of a line lands before its line ending.
    const qsizetype lastColumn = lastLine ? line.length : std::max<qsizetype>(0, line.length - 1);
    // Rounding picks the nearest gap between characters: at width 10, x = 14 gives column 1 and x
    // = 15 gives column 2.
    const qsizetype column =
        std::clamp<qsizetype>(qsizetype(std::lround(at.x() / m_characterWidth)), 0, lastColumn);
    return line.start + column;
}

qsizetype FixedMetricTextLayout::glyphCharacterIndex(QPointF at) const {
    const QList<Line> all = lines();
    const qsizetype row = std::clamp<qsizetype>(qsizetype(std::floor(at.y() / m_lineHeight)), 0, all.size() - 1);
    const Line &line = all.at(row);
    // Rounding down picks the box under the point instead: at width 10, x = 19 is still column 1.
    const qsizetype column =
        std::clamp<qsizetype>(qsizetype(std::floor(at.x() / m_characterWidth)), 0, std::max<qsizetype>(0, line.length - 1));
    return line.start + column;
}

} // namespace ondrix
