#include "OndrixMacEditor/TextEditor/BlockOffsetDocumentLayout.h"
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QPaintDevice>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextObjectInterface>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <utility>

namespace ondrix {

namespace {

/// Lengths are kept in the text engine's fixed point (1/64), so blocks land
/// where the standard document layout puts them.
qreal blockOffsetFixed(qreal value) {
    return std::round(value * 64) / 64;
}

Qt::Alignment blockOffsetVisualAlignment(Qt::LayoutDirection direction, Qt::Alignment alignment) {
    if (!(alignment & Qt::AlignHorizontal_Mask))
        alignment |= Qt::AlignLeft;
    if (!(alignment & Qt::AlignAbsolute) && (alignment & (Qt::AlignLeft | Qt::AlignRight))) {
        if (direction == Qt::RightToLeft)
            alignment ^= (Qt::AlignLeft | Qt::AlignRight);
        alignment |= Qt::AlignAbsolute;
    }
    return alignment;
}

constexpr qreal blockOffsetDefaultDpi = 96;

/// How long one slice of a long document's layout may keep the event loop.
constexpr qint64 blockOffsetSliceMilliseconds = 25;
/// How long the change that brings a long text lays it out at once: enough
/// blocks to estimate the others by. The turn that shows the text has its
/// reading and setting to do as well, and what is shown (the top, or a
/// region far down) is laid out when it is asked for.
constexpr qint64 blockOffsetFirstSliceMilliseconds = 5;

} // namespace

BlockOffsetDocumentLayout::BlockOffsetDocumentLayout(QTextDocument *document) : QAbstractTextDocumentLayout(document) {}

BlockOffsetDocumentLayout::~BlockOffsetDocumentLayout() = default;

qreal BlockOffsetDocumentLayout::margin(qreal value) const {
    if (value > 0 && paintDevice())
        value *= qreal(paintDevice()->logicalDpiY()) / blockOffsetDefaultDpi;
    return blockOffsetFixed(value);
}

BlockOffsetDocumentLayout::BlockMetrics BlockOffsetDocumentLayout::layoutBlock(const QTextBlock &block, bool edited) const {
    BlockMetrics metrics;
    metrics.length = block.length();
    QTextLayout *layout = block.layout();
    if (!layout)
        return metrics;
    // An edited paragraph keeps its shaped glyphs: the caret, the paint
    // and the next keystroke read them again. Others keep only their lines.
    layout->setCacheEnabled(edited);
    const QTextDocument *doc = document();
    const QTextBlockFormat format = block.blockFormat();
    metrics.topMargin = format.topMargin();
    metrics.bottomMargin = format.bottomMargin();
    const Qt::LayoutDirection direction = block.textDirection();
    const qreal scaling = paintDevice() && paintDevice()->logicalDpiY() != int(blockOffsetDefaultDpi)
                              ? qreal(paintDevice()->logicalDpiY()) / blockOffsetDefaultDpi
                              : 1;
    qreal indent = 0;
    if (format.indent() != 0)
        indent = blockOffsetFixed(format.indent() * doc->indentWidth() * (paintDevice() ? scaling : 1));
    const qreal leftMargin = blockOffsetFixed(format.leftMargin()) + (direction == Qt::RightToLeft ? 0 : indent);
    const qreal rightMargin = blockOffsetFixed(format.rightMargin()) + (direction == Qt::RightToLeft ? indent : 0);

    QTextOption option = doc->defaultTextOption();
    option.setTextDirection(direction);
    option.setTabs(format.tabPositions());
    Qt::Alignment alignment = doc->defaultTextOption().alignment();
    if (format.hasProperty(QTextFormat::BlockAlignment))
        alignment = format.alignment();
    option.setAlignment(blockOffsetVisualAlignment(direction, alignment));
    const qreal pageWidth = doc->pageSize().width();
    if (format.nonBreakableLines() || pageWidth < 0)
        option.setWrapMode(QTextOption::ManualWrap);
    layout->setTextOption(option);
    const bool wrapsAnywhereToo = option.wrapMode() == QTextOption::WrapAtWordBoundaryOrAnywhere;

    layout->setPosition(QPointF(0, 0));
    const qreal left = leftMargin;
    const qreal right = blockOffsetFixed(pageWidth) - rightMargin;
    const qreal textIndent = blockOffsetFixed(format.textIndent());
    qreal y = 0;
    qreal bottom = 0;
    bool firstLine = true;
    layout->beginLayout();
    while (true) {
        QTextLine line = layout->createLine();
        if (!line.isValid())
            break;
        line.setLeadingIncluded(true);
        qreal lineLeft = left;
        qreal lineRight = right;
        if (firstLine) {
            if (direction == Qt::LeftToRight)
                lineLeft += textIndent;
            else
                lineRight -= textIndent;
            firstLine = false;
        }
        line.setLineWidth(lineRight - lineLeft);
        if (blockOffsetFixed(line.naturalTextWidth()) > lineRight - lineLeft) {
            // A word wider than the line: break it anywhere, as the
            // standard layout does.
            line.setLineWidth(lineRight - lineLeft);
            if (blockOffsetFixed(line.naturalTextWidth()) > lineRight - lineLeft) {
                if (wrapsAnywhereToo) {
                    option.setWrapMode(QTextOption::WrapAnywhere);
                    layout->setTextOption(option);
                }
                line.setLineWidth(std::max<qreal>(line.naturalTextWidth(), lineRight - lineLeft));
                if (wrapsAnywhereToo) {
                    option.setWrapMode(QTextOption::WordWrap);
                    layout->setTextOption(option);
                }
            }
        }
        const qreal rawHeight = std::ceil(line.ascent() + line.descent() + line.leading());
        const qreal lineHeight = blockOffsetFixed(format.lineHeight(rawHeight, scaling));
        const qreal lineBottom = blockOffsetFixed(format.lineHeight(line.height(), scaling));
        qreal adjustment = 0;
        if (format.lineHeightType() == QTextBlockFormat::FixedHeight)
            adjustment = blockOffsetFixed(line.ascent() + std::max<qreal>(line.leading(), 0)) - std::trunc(lineHeight * 64 * 4 / 5) / 64;
        else if (format.lineHeightType() == QTextBlockFormat::MinimumHeight)
            adjustment = blockOffsetFixed(line.height()) - lineHeight;
        line.setPosition(QPointF(lineLeft, y - adjustment));
        bottom = y + lineBottom;
        y += lineHeight;
        metrics.contentsWidth = std::max(metrics.contentsWidth, line.x() + line.naturalTextWidth() + rightMargin);
    }
    layout->endLayout();
    metrics.advance = std::max(y, bottom);
    return metrics;
}

void BlockOffsetDocumentLayout::layoutAll() {
    m_blocks.clear();
    const QTextDocument *doc = document();
    const bool sliced = doc->characterCount() >= slicedLayoutThreshold;
    m_blocks.reserve(size_t(doc->blockCount()));
    QElapsedTimer clock;
    clock.start();
    qreal height = 0;
    qint64 characters = 0;
    QTextBlock block = doc->begin();
    for (; block.isValid(); block = block.next()) {
        if (sliced && !m_blocks.empty() && clock.elapsed() >= blockOffsetFirstSliceMilliseconds)
            break;
        m_blocks.push_back(layoutBlock(block, false));
        height += m_blocks.back().advance;
        characters += block.length();
    }
    m_firstEstimated = m_blocks.size();
    m_lastLaidOutBlocks = int(m_blocks.size());
    // The rest of a long document takes the height its first blocks take
    // per character until its slice lays it out.
    m_heightPerCharacter = characters > 0 ? height / qreal(characters) : 0;
    for (; block.isValid(); block = block.next())
        m_blocks.push_back(estimatedBlock(block));
    placeFrom(0);
    // A view showing a region far down keeps having only what it shows laid
    // out ahead: the new width or font moved everything anyway.
    m_provisional = m_provisional && !isLaidOutWhole();
    if (!isLaidOutWhole() && !std::exchange(m_sliceScheduled, true))
        QTimer::singleShot(0, this, &BlockOffsetDocumentLayout::layOutNextSlice);
}

BlockOffsetDocumentLayout::BlockMetrics BlockOffsetDocumentLayout::estimatedBlock(const QTextBlock &block) const {
    BlockMetrics metrics;
    const QTextBlockFormat format = block.blockFormat();
    metrics.topMargin = format.topMargin();
    metrics.bottomMargin = format.bottomMargin();
    metrics.length = block.length();
    // Whole pixels: a view keeping what it shows in place while the real
    // heights come in scrolls by whole pixels.
    metrics.advance = std::round(m_heightPerCharacter * qreal(block.length()));
    metrics.estimated = true;
    return metrics;
}

void BlockOffsetDocumentLayout::moveFirstEstimated(size_t from) const {
    m_firstEstimated = std::min(from, m_blocks.size());
    while (m_firstEstimated < m_blocks.size() && !m_blocks[m_firstEstimated].estimated)
        ++m_firstEstimated;
}

bool BlockOffsetDocumentLayout::keepsDocumentBlocks() const {
    return size_t(document()->blockCount()) == m_blocks.size() && document()->characterCount() == m_laidOutLength;
}

size_t BlockOffsetDocumentLayout::settleFrom(size_t first, size_t last, const std::function<bool()> &more) const {
    size_t index = first;
    if (index >= m_blocks.size() || !keepsDocumentBlocks())
        return index;
    QTextBlock block = document()->findBlockByNumber(int(index));
    bool stopped = false;
    while (!stopped && block.isValid() && index < m_blocks.size()) {
        if (index > last && !(more && more()))
            break;
        if (!m_blocks[index].estimated) {
            block = block.next();
            ++index;
            continue;
        }
        // A run of estimated blocks, placed again as one.
        const size_t runStart = index;
        while (block.isValid() && index < m_blocks.size() && m_blocks[index].estimated) {
            if (index > last && !(more && more()))
                break;
            if (block.length() != m_blocks[index].length) {
                stopped = true;
                break;
            }
            m_blocks[index] = layoutBlock(block, false);
            block = block.next();
            ++index;
        }
        if (index == runStart)
            break;
        const qreal before = index < m_tops.size() ? m_tops[index] : m_height;
        placeFrom(runStart);
        const qreal after = index < m_tops.size() ? m_tops[index] : m_height;
        if (m_provisional && !m_holdingMoves && after != before)
            emit blocksMoved(before, after - before);
    }
    moveFirstEstimated(m_firstEstimated);
    if (isLaidOutWhole())
        m_provisional = false;
    return index;
}

void BlockOffsetDocumentLayout::layOutEstimated(size_t last, const std::function<bool()> &more) const {
    if (!isLaidOutWhole())
        settleFrom(m_firstEstimated, last, more);
}

void BlockOffsetDocumentLayout::layOutToY(qreal y) const {
    while (!isLaidOutWhole() && m_firstEstimated < m_tops.size() && m_tops[m_firstEstimated] <= y) {
        const size_t before = m_firstEstimated;
        layOutEstimated(m_firstEstimated + 63);
        if (m_firstEstimated == before)
            return;
    }
}

void BlockOffsetDocumentLayout::layOutBetween(qreal top, qreal bottom) const {
    // A block laid out may come out shorter than its estimate and bring the
    // next one into the span: again until every block in it is laid out.
    for (int round = 0; round < 1000 && !isLaidOutWhole() && !m_tops.empty(); ++round) {
        size_t first = blockIndexAtY(top);
        while (first < m_tops.size() && !m_blocks[first].estimated && m_tops[first] <= bottom)
            ++first;
        if (first >= m_tops.size() || m_tops[first] > bottom)
            return;
        size_t last = first;
        while (last + 1 < m_tops.size() && m_tops[last + 1] <= bottom)
            ++last;
        if (settleFrom(first, last) == first)
            return;
    }
}

void BlockOffsetDocumentLayout::layOutToBlock(int number) const {
    if (number < 0 || size_t(number) < m_firstEstimated || size_t(number) >= m_blocks.size())
        return;
    if (m_provisional)
        settleFrom(size_t(number), size_t(number));
    else
        layOutEstimated(size_t(number));
}

void BlockOffsetDocumentLayout::layOutWhole() const {
    if (!m_blocks.empty())
        layOutEstimated(m_blocks.size() - 1);
}

void BlockOffsetDocumentLayout::layOutAround(int position, qreal above, qreal below) const {
    if (isLaidOutWhole() || !keepsDocumentBlocks())
        return;
    const QTextBlock block = document()->findBlock(position);
    if (!block.isValid())
        return;
    const auto index = size_t(block.blockNumber());
    if (index < m_firstEstimated || index >= m_blocks.size())
        return;
    m_provisional = true;
    m_aroundBlock = index;
    m_aroundAbove = std::max<qreal>(above, 0);
    m_aroundBelow = std::max<qreal>(below, 0);
    // The block and what lies below it, then what lies above it: blocks
    // above that get their real heights say how far the region moved.
    layOutBetween(m_tops[index], m_tops[index] + std::max<qreal>(below, 0));
    if (m_provisional && index < m_tops.size())
        layOutBetween(m_tops[index] - std::max<qreal>(above, 0), m_tops[index]);
}

void BlockOffsetDocumentLayout::layOutAroundAgain(size_t index, qreal oldTop) const {
    if (index >= m_blocks.size() || !m_blocks[index].estimated || !keepsDocumentBlocks())
        return;
    m_holdingMoves = true;
    layOutBetween(m_tops[index], m_tops[index] + m_aroundBelow);
    if (index < m_tops.size())
        layOutBetween(m_tops[index] - m_aroundAbove, m_tops[index]);
    m_holdingMoves = false;
    // A view showing the region keeps showing it where it was; one showing
    // text above it (its top above the region's) does not follow.
    if (m_provisional && index < m_tops.size() && m_tops[index] != oldTop)
        emit blocksMoved(oldTop - m_aroundAbove, m_tops[index] - oldTop);
}

void BlockOffsetDocumentLayout::layOutNextSlice() {
    m_sliceScheduled = false;
    if (isLaidOutWhole())
        return;
    const QSizeF oldSize = documentSize();
    QElapsedTimer clock;
    clock.start();
    const size_t before = m_firstEstimated;
    layOutEstimated(m_firstEstimated, [&clock] { return clock.elapsed() < blockOffsetSliceMilliseconds; });
    // What was drawn so far lies above the blocks laid out now, or (when a
    // region far down was laid out ahead) below them, where `blocksMoved`
    // told the view how far it went; only the height is left to tell.
    const QSizeF newSize = documentSize();
    if (newSize != oldSize)
        emit documentSizeChanged(newSize);
    if (!isLaidOutWhole() && m_firstEstimated != before && !std::exchange(m_sliceScheduled, true))
        QTimer::singleShot(0, this, &BlockOffsetDocumentLayout::layOutNextSlice);
}

void BlockOffsetDocumentLayout::placeFrom(size_t first) const {
    m_tops.resize(m_blocks.size());
    qreal y = 0;
    if (first > 0 && first <= m_blocks.size())
        y = m_tops[first - 1] + m_blocks[first - 1].advance;
    else
        first = 0;
    for (size_t index = first; index < m_blocks.size(); ++index) {
        if (index > 0)
            y += margin(std::max(m_blocks[index].topMargin, m_blocks[index - 1].bottomMargin));
        m_tops[index] = y;
        y += m_blocks[index].advance;
    }
    m_height = m_blocks.empty() ? 0 : y;
    m_contentsWidth = 0;
    for (const BlockMetrics &metrics : m_blocks)
        m_contentsWidth = std::max(m_contentsWidth, metrics.contentsWidth);
}

void BlockOffsetDocumentLayout::documentChanged(int from, int charsRemoved, int charsAdded) {
    QTextDocument *doc = document();
    const QSizeF oldSize = documentSize();
    const int length = doc->characterCount();
    const auto count = size_t(doc->blockCount());
    const QTextBlock first = doc->findBlock(from);
    const QTextBlock last = doc->findBlock(std::clamp(from + charsAdded, 0, std::max(0, length - 1)));
    const int firstNumber = first.isValid() ? first.blockNumber() : -1;
    const int lastNumber = last.isValid() ? last.blockNumber() : -1;
    const qsizetype oldLast = qsizetype(lastNumber) - (qsizetype(count) - qsizetype(m_blocks.size()));
    // What the change says must add up to the blocks kept; anything else
    // (a cleared document, a new width or font) lays everything out.
    if (m_blocks.empty() || m_laidOutLength - charsRemoved + charsAdded != length || firstNumber < 0 ||
        lastNumber < firstNumber || oldLast < firstNumber || oldLast >= qsizetype(m_blocks.size())) {
        m_laidOutLength = length;
        layoutAll();
    } else {
        m_laidOutLength = length;
        // The block the region laid out ahead stands around, where it stood.
        const bool around = m_provisional && m_aroundBlock < m_tops.size();
        const qreal aroundTop = around ? m_tops[m_aroundBlock] : 0;
        std::vector<BlockMetrics> laidOut;
        laidOut.reserve(size_t(lastNumber - firstNumber + 1));
        // A long text put in at once (a note shown) is laid out as a whole
        // document is: a slice now, the rest in later turns.
        const bool sliced = charsAdded >= slicedLayoutThreshold;
        QElapsedTimer clock;
        clock.start();
        size_t exact = 0;
        bool estimating = false;
        qreal height = 0;
        qint64 characters = 0;
        QTextBlock block = first;
        for (int number = firstNumber; number <= lastNumber && block.isValid(); ++number, block = block.next()) {
            if (!estimating && sliced && exact > 0 && clock.elapsed() >= blockOffsetFirstSliceMilliseconds) {
                estimating = true;
                m_heightPerCharacter = characters > 0 ? height / qreal(characters) : 0;
            }
            if (estimating) {
                laidOut.push_back(estimatedBlock(block));
                continue;
            }
            laidOut.push_back(layoutBlock(block, true));
            ++exact;
            height += laidOut.back().advance;
            characters += block.length();
        }
        const auto begin = m_blocks.begin() + firstNumber;
        const auto end = m_blocks.begin() + oldLast + 1;
        const bool moved = qsizetype(laidOut.size()) != oldLast + 1 - firstNumber ||
                           !std::equal(begin, end, laidOut.cbegin(), laidOut.cend(),
                                       [](const BlockMetrics &a, const BlockMetrics &b) {
                                           return a.advance == b.advance && a.topMargin == b.topMargin &&
                                                  a.bottomMargin == b.bottomMargin;
                                       });
        const bool widened = !std::equal(begin, end, laidOut.cbegin(), laidOut.cend(),
                                         [](const BlockMetrics &a, const BlockMetrics &b) {
                                             return a.contentsWidth == b.contentsWidth;
                                         });
        // Blocks still waiting for their slice keep waiting where they moved.
        const qsizetype grown = qsizetype(laidOut.size()) - (oldLast + 1 - firstNumber);
        if (qsizetype(m_firstEstimated) > oldLast)
            m_firstEstimated = size_t(qsizetype(m_firstEstimated) + grown);
        else if (qsizetype(m_firstEstimated) >= firstNumber)
            m_firstEstimated = size_t(firstNumber);
        if (moved) {
            m_blocks.erase(begin, end);
            m_blocks.insert(m_blocks.begin() + firstNumber, laidOut.cbegin(), laidOut.cend());
            placeFrom(size_t(firstNumber));
        } else {
            std::copy(laidOut.cbegin(), laidOut.cend(), begin);
            if (widened) {
                m_contentsWidth = 0;
                for (const BlockMetrics &metrics : m_blocks)
                    m_contentsWidth = std::max(m_contentsWidth, metrics.contentsWidth);
            }
        }
        if (exact < laidOut.size())
            m_firstEstimated = std::min(m_firstEstimated, size_t(firstNumber) + exact);
        moveFirstEstimated(m_firstEstimated);
        m_lastLaidOutBlocks = int(exact);
        m_provisional = m_provisional && !isLaidOutWhole();
        // A long text set again over the region (the editor sets it again
        // on a caret move) is estimated afresh, the region with it: it is
        // laid out ahead again, and a view showing it follows it.
        if (around && m_provisional) {
            if (qsizetype(m_aroundBlock) > oldLast)
                m_aroundBlock = size_t(qsizetype(m_aroundBlock) + grown);
            else if (qsizetype(m_aroundBlock) >= firstNumber)
                m_aroundBlock = std::min(m_aroundBlock, size_t(lastNumber));
            layOutAroundAgain(m_aroundBlock, aroundTop);
        }
        if (!isLaidOutWhole() && !std::exchange(m_sliceScheduled, true))
            QTimer::singleShot(0, this, &BlockOffsetDocumentLayout::layOutNextSlice);
    }
    const QSizeF newSize = documentSize();
    if (newSize != oldSize)
        emit documentSizeChanged(newSize);
}

QSizeF BlockOffsetDocumentLayout::documentSize() const {
    return QSizeF(std::max(document()->pageSize().width(), m_contentsWidth), m_height);
}

QRectF BlockOffsetDocumentLayout::frameBoundingRect(QTextFrame *) const {
    return QRectF(QPointF(0, 0), documentSize());
}

QRectF BlockOffsetDocumentLayout::blockBoundingRect(const QTextBlock &block) const {
    if (!block.isValid() || !block.layout())
        return {};
    const int number = block.blockNumber();
    layOutToBlock(number);
    if (number < 0 || size_t(number) >= m_tops.size())
        return {};
    return QRectF(QPointF(0, m_tops[size_t(number)]), block.layout()->boundingRect().size());
}

size_t BlockOffsetDocumentLayout::withLaidOutBlockBefore(size_t index) const {
    return index > 0 && index <= m_blocks.size() && !m_blocks[index - 1].estimated ? index - 1 : index;
}

size_t BlockOffsetDocumentLayout::blockIndexAtY(qreal y) const {
    const auto found = std::upper_bound(m_tops.cbegin(), m_tops.cend(), y);
    return found == m_tops.cbegin() ? 0 : size_t(found - m_tops.cbegin() - 1);
}

void BlockOffsetDocumentLayout::draw(QPainter *painter, const PaintContext &context) {
    if (context.clip.isValid() && m_provisional)
        layOutBetween(context.clip.top(), context.clip.bottom());
    else if (context.clip.isValid())
        layOutToY(context.clip.bottom());
    else
        layOutWhole();
    if (m_tops.empty())
        return;
    const QRectF bounds(QPointF(0, 0), documentSize());
    const QRectF clip = context.clip.isValid() ? (context.clip & bounds) : bounds;
    // A line set higher than its block's top (a fixed line height) may reach
    // into the clip from the block before.
    size_t index = context.clip.isValid() ? withLaidOutBlockBefore(blockIndexAtY(context.clip.top())) : 0;
    for (QTextBlock block = document()->findBlockByNumber(int(index)); block.isValid() && index < m_tops.size();
         block = block.next(), ++index) {
        // A block still waiting for its slice has no lines to draw (one
        // outside the clip, kept estimated while a region is laid out ahead).
        if (m_blocks[index].estimated) {
            if (context.clip.isValid() && m_tops[index] > context.clip.bottom())
                break;
            continue;
        }
        QTextLayout *layout = block.layout();
        const QPointF offset(0, m_tops[index]);
        const QRectF rect = layout->boundingRect().translated(offset);
        if (context.clip.isValid() && m_tops[index] > context.clip.bottom() && rect.top() > context.clip.bottom())
            break;
        if (!block.isVisible() || (context.clip.isValid() && rect.bottom() < context.clip.y()))
            continue;
        // A paragraph once drawn keeps its shaped glyphs: the next paint of
        // the view (a keystroke's line, a scroll, the caret's blink) and the
        // caret and hit tests there read them instead of shaping its text
        // again. Only what has been in view pays for them.
        layout->setCacheEnabled(true);
        const QTextBlockFormat format = block.blockFormat();
        const QBrush background = format.background();
        if (background != Qt::NoBrush) {
            painter->save();
            painter->setBrushOrigin(rect.topLeft());
            painter->fillRect(rect, background);
            painter->restore();
        }
        QList<QTextLayout::FormatRange> selections;
        const int position = block.position();
        const int length = block.length();
        for (const Selection &selection : context.selections) {
            const int start = selection.cursor.selectionStart() - position;
            const int end = selection.cursor.selectionEnd() - position;
            if (start < length && end > 0 && end > start) {
                selections.append({start, end - start, selection.format});
            } else if (!selection.cursor.hasSelection() && selection.format.hasProperty(QTextFormat::FullWidthSelection) &&
                       block.contains(selection.cursor.position())) {
                const QTextLine line = layout->lineForTextPosition(selection.cursor.position() - position);
                QTextLayout::FormatRange range{line.textStart(), line.textLength(), selection.format};
                if (range.start + range.length == length - 1)
                    ++range.length;
                selections.append(range);
            }
        }
        const QPen pen = painter->pen();
        painter->setPen(context.palette.color(QPalette::Text));
        layout->draw(painter, offset, selections, clip);
        const int cursor = context.cursorPosition;
        if ((cursor >= position && cursor < position + length) || (cursor < -1 && !layout->preeditAreaText().isEmpty()))
            layout->drawCursor(painter, offset, cursor < -1 ? layout->preeditAreaPosition() - (cursor + 2) : cursor - position, 1);
        painter->setPen(pen);
    }
}

int BlockOffsetDocumentLayout::hitTest(const QPointF &point, Qt::HitTestAccuracy accuracy) const {
    const QTextDocument *doc = document();
    if (m_provisional)
        layOutBetween(point.y(), point.y() + 1);
    else
        layOutToY(point.y() + 1);
    if (m_tops.empty())
        return -1;
    size_t index = withLaidOutBlockBefore(blockIndexAtY(point.y()));
    QTextBlock block = doc->findBlockByNumber(int(index));
    int position = block.isValid() ? block.position() : 0;
    bool inside = false;
    bool exact = false;
    const QTextLayout *hitLayout = nullptr;
    for (; block.isValid() && index < m_tops.size(); block = block.next(), ++index) {
        const QTextLayout *layout = block.layout();
        // A block still waiting for its slice (below the point) has no lines.
        const QRectF rect = m_blocks[index].estimated ? QRectF(0, m_tops[index], 0, m_blocks[index].advance)
                                                      : layout->boundingRect().translated(0, m_tops[index]);
        if (point.y() < rect.top() - block.blockFormat().topMargin()) {
            // Every block from here on lies below the point.
            if (block.position() < position)
                position = block.position();
            break;
        }
        if (point.y() > rect.bottom()) {
            const int after = block.position() + block.length();
            if (after > position)
                position = after;
            continue;
        }
        const QPointF local = point - QPointF(0, m_tops[index]);
        int offset = 0;
        for (int lineIndex = 0; lineIndex < layout->lineCount(); ++lineIndex) {
            const QTextLine line = layout->lineAt(lineIndex);
            const QRectF lineRect = line.naturalTextRect();
            if (lineRect.top() > local.y()) {
                offset = std::min(offset, line.textStart());
            } else if (lineRect.bottom() <= local.y()) {
                offset = std::max(offset, line.textStart() + line.textLength());
            } else {
                exact = lineRect.left() <= local.x() && lineRect.right() >= local.x();
                offset = line.xToCursor(local.x(), accuracy == Qt::ExactHit ? QTextLine::CursorOnCharacter
                                                                            : QTextLine::CursorBetweenCharacters);
                break;
            }
        }
        position = block.position() + offset;
        hitLayout = layout;
        inside = true;
        break;
    }
    if (accuracy == Qt::ExactHit && !(inside && exact))
        return -1;
    int lastPosition = doc->characterCount() - 1;
    if (hitLayout && !hitLayout->preeditAreaText().isEmpty())
        lastPosition += int(hitLayout->preeditAreaText().size());
    return std::clamp(position, 0, std::max(0, lastPosition));
}

void BlockOffsetDocumentLayout::resizeInlineObject(QTextInlineObject item, int positionInDocument, const QTextFormat &format) {
    const QTextCharFormat charFormat = format.toCharFormat();
    QTextObjectInterface *handler = handlerForObject(charFormat.objectType());
    if (!handler)
        return;
    const QSizeF size = handler->intrinsicSize(document(), positionInDocument, format);
    item.setWidth(size.width());
    switch (charFormat.verticalAlignment()) {
    case QTextCharFormat::AlignMiddle:
        item.setDescent(size.height() / 2);
        item.setAscent(size.height() / 2);
        break;
    case QTextCharFormat::AlignBaseline: {
        const QFontMetrics metrics(charFormat.font());
        item.setDescent(metrics.descent());
        item.setAscent(size.height() - metrics.descent());
        break;
    }
    default:
        item.setDescent(0);
        item.setAscent(size.height());
        break;
    }
}

} // namespace ondrix
