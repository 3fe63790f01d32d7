#pragma once
#include "OndrixMacEditorExport.h"
#include <QAbstractTextDocumentLayout>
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
    };

    void layoutAll();
    [[nodiscard]] BlockMetrics layoutBlock(const QTextBlock &block, bool edited) const;
    /// The offsets of the blocks from `first` on.
    void placeFrom(size_t first);
    [[nodiscard]] qreal margin(qreal value) const;
    /// The block at a number, or the one holding the point's height.
    [[nodiscard]] size_t blockIndexAtY(qreal y) const;

    std::vector<BlockMetrics> m_blocks;
    /// Where each block's text layout is placed.
    std::vector<qreal> m_tops;
    qreal m_height = 0;
    qreal m_contentsWidth = 0;
    int m_laidOutLength = 0;
    int m_lastLaidOutBlocks = 0;
};

} // namespace ondrix
