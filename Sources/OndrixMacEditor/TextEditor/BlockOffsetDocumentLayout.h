#pragma once
#include "OndrixMacEditorExport.h"
#include <QAbstractTextDocumentLayout>
#include <functional>
#include <vector>

class QTextDocument;

namespace ondrix {

/// The layout of a document of plain paragraphs (one root frame, no tables,
/// lists or floats): each block is broken into lines as the standard
/// document layout does, with its margins, indent, alignment, direction and
/// line height, and placed below the one before.
///
/// It keeps each block's height and the offsets of the blocks, so an edit
/// lays out only the blocks it touched and moves the ones below by
/// arithmetic on the offsets: no block below an edit is visited, however
/// long the document. The text layouts of the blocks stay at the origin;
/// the offsets place them when they are drawn and measured. A block keeps
/// its shaped glyphs once it has been edited or drawn; the others keep only
/// their lines.
///
/// A long document (a note of megabytes) is laid out a slice at a time: a
/// change that lays everything out does the blocks from the top for a few
/// milliseconds, gives the rest a height estimated from those, and lays them
/// out in later turns of the event loop. Whatever asks where a block is, or
/// draws or hits one, lays the blocks up to it out first, so what is drawn
/// and measured is always the exact layout; only the document's height (a
/// scroll bar's range) is an estimate until the last slice.
///
/// A view that opens such a document far down (a caret at its end) has the
/// blocks there laid out first (`layOutAround`): from then on until the
/// last slice the blocks below an estimated one stand where the estimates
/// put them, whatever draws, hits or measures lays out only the blocks it
/// touches, and each slice that gives blocks above them their real heights
/// says how far the blocks below moved (`blocksMoved`), so the view keeps
/// them where they are on the screen.
class ONDRIX_MAC_EDITOR_EXPORT BlockOffsetDocumentLayout : public QAbstractTextDocumentLayout {
    Q_OBJECT
public:
    explicit BlockOffsetDocumentLayout(QTextDocument *document);
    ~BlockOffsetDocumentLayout() override;

    void draw(QPainter *painter, const PaintContext &context) override;
    [[nodiscard]] int hitTest(const QPointF &point, Qt::HitTestAccuracy accuracy) const override;
    [[nodiscard]] int pageCount() const override { return 1; }
    [[nodiscard]] QSizeF documentSize() const override;
    [[nodiscard]] QRectF frameBoundingRect(QTextFrame *frame) const override;
    [[nodiscard]] QRectF blockBoundingRect(const QTextBlock &block) const override;

    /// The number of blocks the last change laid out (for measurement).
    [[nodiscard]] int lastLaidOutBlockCount() const { return m_lastLaidOutBlocks; }
    /// Whether every block is laid out (no height is an estimate).
    [[nodiscard]] bool isLaidOutWhole() const { return m_firstEstimated >= m_blocks.size(); }
    /// Whether the blocks up to and including a number are laid out.
    [[nodiscard]] bool isLaidOutThrough(int blockNumber) const { return blockNumber >= 0 && size_t(blockNumber) < m_firstEstimated; }
    /// Lays out at once every block still waiting for its slice.
    void layOutWhole() const;
    /// Lays out the block holding a position and the blocks `above` and
    /// `below` its top (in height) ahead of the blocks above them, and from
    /// then on until the last slice only the blocks asked for (see the
    /// class). Nothing when the block is laid out already.
    void layOutAround(int position, qreal above, qreal below) const;
    /// Whether blocks after an estimated one stand where the estimates put
    /// them (a region was laid out ahead of the blocks above it).
    [[nodiscard]] bool placesBlocksProvisionally() const { return m_provisional; }
    /// Documents of at least this many characters are laid out in slices.
    static constexpr int slicedLayoutThreshold = 256 * 1024;

signals:
    /// Estimated blocks got their real heights while blocks below them were
    /// laid out ahead (`layOutAround`): every block whose top was at `from`
    /// or below moved by `by`. A view showing them scrolls by as much. A
    /// change that sets the text there back to estimates (the text set
    /// again) has the region laid out ahead again: it moved by `by`, told
    /// with `from` its old top.
    void blocksMoved(qreal from, qreal by) const;

protected:
    void documentChanged(int from, int charsRemoved, int charsAdded) override;
    void resizeInlineObject(QTextInlineObject item, int positionInDocument, const QTextFormat &format) override;

private:
    struct BlockMetrics {
        /// From the layout's origin to where the next block's margin starts.
        qreal advance = 0;
        qreal topMargin = 0;
        qreal bottomMargin = 0;
        /// The widest line's right end with the right margin.
        qreal contentsWidth = 0;
        /// The block's length when it was laid out or estimated.
        int length = 0;
        /// The advance is a guess: the block waits for its slice.
        bool estimated = false;
    };

    void layoutAll();
    /// Lays out the estimated blocks from the first one on, up to and
    /// including `last`, or while `more` says so; places the blocks again.
    void layOutEstimated(size_t last, const std::function<bool()> &more = {}) const;
    /// Lays out the estimated blocks from `first` on, up to and including
    /// `last` or while `more` says so, a run of them at a time: each run
    /// places the blocks below it again and, while blocks are placed
    /// provisionally, says how far they moved. The index it stopped at.
    size_t settleFrom(size_t first, size_t last, const std::function<bool()> &more = {}) const;
    /// Whether the blocks kept are the document's: in the middle of an edit
    /// (a cursor placed inside an edit block asks where its line is) the
    /// document holds a change the layout has not heard of yet.
    [[nodiscard]] bool keepsDocumentBlocks() const;
    /// The estimated blocks between two heights (placing them provisionally).
    void layOutBetween(qreal top, qreal bottom) const;
    /// Lays the region out ahead again around `index` (the block it was
    /// laid out around before a change, set back to an estimate, whose top
    /// was at `oldTop`) and says how far it moved.
    void layOutAroundAgain(size_t index, qreal oldTop) const;
    /// The block before `index` when it is laid out (a line set higher than
    /// its block's top may reach down from it), else `index`.
    [[nodiscard]] size_t withLaidOutBlockBefore(size_t index) const;
    /// The estimated blocks up to the one at a height (in exact layout).
    void layOutToY(qreal y) const;
    void layOutToBlock(int number) const;
    /// One slice of the estimated blocks, then the next turn's.
    void layOutNextSlice();
    [[nodiscard]] BlockMetrics estimatedBlock(const QTextBlock &block) const;
    void moveFirstEstimated(size_t from) const;
    [[nodiscard]] BlockMetrics layoutBlock(const QTextBlock &block, bool edited) const;
    /// The offsets of the blocks from `first` on.
    void placeFrom(size_t first) const;
    [[nodiscard]] qreal margin(qreal value) const;
    /// The block at a number, or the one holding the point's height.
    [[nodiscard]] size_t blockIndexAtY(qreal y) const;

    // Mutable: laying out what was estimated changes no answer, only makes
    // it exact before it is given.
    mutable std::vector<BlockMetrics> m_blocks;
    /// Where each block's text layout is placed.
    mutable std::vector<qreal> m_tops;
    mutable qreal m_height = 0;
    mutable qreal m_contentsWidth = 0;
    /// The first block whose advance is an estimate (the size when none).
    mutable size_t m_firstEstimated = 0;
    /// Height per character of the blocks laid out so far, for estimates.
    qreal m_heightPerCharacter = 0;
    bool m_sliceScheduled = false;
    mutable bool m_provisional = false;
    /// The block the region laid out ahead was laid out around, and how far
    /// above and below it: a change that sets that block back to an
    /// estimate lays the region out again.
    mutable size_t m_aroundBlock = 0;
    mutable qreal m_aroundAbove = 0;
    mutable qreal m_aroundBelow = 0;
    /// While the region is laid out again, the moves of the blocks in it
    /// are the change's, told as one.
    mutable bool m_holdingMoves = false;
    int m_laidOutLength = 0;
    int m_lastLaidOutBlocks = 0;
};

} // namespace ondrix
