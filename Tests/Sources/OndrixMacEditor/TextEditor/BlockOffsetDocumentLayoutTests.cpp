#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <utility>
#include "OndrixMacEditor/TextEditor/BlockOffsetDocumentLayout.h"

using namespace ondrix;

namespace {

/// Two documents edited alike: one laid out by the standard document
/// layout, one by the block-offset layout.
struct BlockLayoutTwins {
    QTextDocument standard;
    QTextDocument offsets;
    BlockOffsetDocumentLayout *layout = nullptr;

    explicit BlockLayoutTwins(qreal width) {
        for (QTextDocument *document : {&standard, &offsets}) {
            document->setDocumentMargin(0);
            document->setUndoRedoEnabled(false);
            QFont font(QStringLiteral("DejaVu Sans"));
            font.setPixelSize(14);
            document->setDefaultFont(font);
        }
        layout = new BlockOffsetDocumentLayout(&offsets);
        offsets.setDocumentLayout(layout);
        standard.setTextWidth(width);
        offsets.setTextWidth(width);
    }

    void edit(const std::function<void(QTextCursor &)> &change) {
        for (QTextDocument *document : {&standard, &offsets}) {
            QTextCursor cursor(document);
            cursor.beginEditBlock();
            change(cursor);
            cursor.endEditBlock();
        }
    }

    /// Where the two layouts place anything differently; empty when alike.
    [[nodiscard]] QString differences() const {
        QString found;
        const auto note = [&](const QString &what) { found += what + QLatin1Char('\n'); };
        if (standard.size() != offsets.size())
            note(QStringLiteral("size %1x%2 against %3x%4")
                     .arg(standard.size().width()).arg(standard.size().height())
                     .arg(offsets.size().width()).arg(offsets.size().height()));
        QTextBlock a = standard.begin();
        QTextBlock b = offsets.begin();
        for (; a.isValid() && b.isValid(); a = a.next(), b = b.next()) {
            const QRectF rectA = standard.documentLayout()->blockBoundingRect(a);
            const QRectF rectB = offsets.documentLayout()->blockBoundingRect(b);
            if (rectA != rectB)
                note(QStringLiteral("block %1 at %2,%3 %4x%5 against %6,%7 %8x%9")
                         .arg(a.blockNumber()).arg(rectA.x()).arg(rectA.y()).arg(rectA.width()).arg(rectA.height())
                         .arg(rectB.x()).arg(rectB.y()).arg(rectB.width()).arg(rectB.height()));
            if (a.layout()->lineCount() != b.layout()->lineCount()) {
                note(QStringLiteral("block %1 has %2 lines against %3").arg(a.blockNumber())
                         .arg(a.layout()->lineCount()).arg(b.layout()->lineCount()));
                continue;
            }
            for (int line = 0; line < a.layout()->lineCount(); ++line) {
                const QTextLine lineA = a.layout()->lineAt(line);
                const QTextLine lineB = b.layout()->lineAt(line);
                if (lineA.naturalTextRect() != lineB.naturalTextRect() || lineA.textStart() != lineB.textStart())
                    note(QStringLiteral("block %1 line %2 differs").arg(a.blockNumber()).arg(line));
            }
        }
        if (a.isValid() || b.isValid())
            note(QStringLiteral("block counts differ"));
        return found;
    }

    /// Points over the whole document (and around it) hit the same positions.
    [[nodiscard]] QString hitDifferences() const {
        QString found;
        const QSizeF size = standard.size();
        for (qreal y = -10; y < size.height() + 20; y += 7) {
            for (qreal x = -10; x < size.width() + 20; x += 23) {
                for (const Qt::HitTestAccuracy accuracy : {Qt::FuzzyHit, Qt::ExactHit}) {
                    const int hitA = standard.documentLayout()->hitTest(QPointF(x, y), accuracy);
                    const int hitB = offsets.documentLayout()->hitTest(QPointF(x, y), accuracy);
                    if (hitA != hitB)
                        found += QStringLiteral("(%1,%2)%3: %4 against %5\n")
                                     .arg(x).arg(y).arg(accuracy == Qt::ExactHit ? QStringLiteral(" exact") : QString())
                                     .arg(hitA).arg(hitB);
                }
            }
        }
        return found;
    }
};

QTextBlockFormat blockLayoutFormat(const std::function<void(QTextBlockFormat &)> &set) {
    QTextBlockFormat format;
    set(format);
    return format;
}

const QString blockLayoutLongText =
    QStringLiteral("A paragraph long enough to wrap over several lines of the narrow column it is set in, "
                   "with ordinary words of ordinary length.");

/// `count` paragraphs of 35 to 145 characters, some with a top margin: from
/// 4,000 on a document long enough to be laid out in slices.
void blockLayoutFillLong(QTextCursor &cursor, int count = 4000) {
    for (int index = 0; index < count; ++index) {
        if (index > 0)
            cursor.insertBlock(index % 7 == 0 ? blockLayoutFormat([](QTextBlockFormat &f) { f.setTopMargin(6); })
                                              : QTextBlockFormat());
        cursor.insertText(QStringLiteral("Paragraph %1: ").arg(index) + blockLayoutLongText.left(20 + (index * 37) % 110));
    }
}

} // namespace

TEST(BlockOffsetDocumentLayout, PlacesBlocksAndLinesAsTheStandardLayoutDoes) {
    struct Case {
        const char *name;
        std::function<void(QTextBlockFormat &)> format;
        QString text;
    };
    const QList<Case> cases = {
        {"plain", [](QTextBlockFormat &) {}, blockLayoutLongText},
        {"margins", [](QTextBlockFormat &f) { f.setTopMargin(6); f.setBottomMargin(11); f.setLeftMargin(20); f.setRightMargin(13); },
         blockLayoutLongText},
        {"first line indent", [](QTextBlockFormat &f) { f.setLeftMargin(24); f.setTextIndent(-16); }, blockLayoutLongText},
        {"centred", [](QTextBlockFormat &f) { f.setAlignment(Qt::AlignHCenter); }, blockLayoutLongText},
        {"right", [](QTextBlockFormat &f) { f.setAlignment(Qt::AlignRight | Qt::AlignAbsolute); }, blockLayoutLongText},
        {"justified", [](QTextBlockFormat &f) { f.setAlignment(Qt::AlignJustify); }, blockLayoutLongText},
        {"right to left", [](QTextBlockFormat &f) { f.setLayoutDirection(Qt::RightToLeft); f.setLeftMargin(9); f.setTextIndent(12); },
         QStringLiteral("שלום עולם, זוהי פסקה ארוכה מספיק כדי לגלוש על פני כמה שורות בעמודה הצרה")},
        {"minimum line height", [](QTextBlockFormat &f) { f.setLineHeight(30, QTextBlockFormat::MinimumHeight); }, blockLayoutLongText},
        {"fixed line height", [](QTextBlockFormat &f) { f.setLineHeight(12, QTextBlockFormat::FixedHeight); }, blockLayoutLongText},
        {"proportional line height", [](QTextBlockFormat &f) { f.setLineHeight(150, QTextBlockFormat::ProportionalHeight); },
         blockLayoutLongText},
        {"a word wider than the line", [](QTextBlockFormat &) {},
         QStringLiteral("https://example.com/a/very/long/address/without/any/space/in/it/at/all/and/more")},
        {"tabs and a line separator", [](QTextBlockFormat &) {}, QStringLiteral("one\ttwo\tthree") + QChar(0x2028) + QStringLiteral("four")},
        {"empty", [](QTextBlockFormat &f) { f.setTopMargin(4); f.setBottomMargin(4); }, QString()},
    };
    for (const Case &entry : cases) {
        SCOPED_TRACE(entry.name);
        BlockLayoutTwins twins(180);
        twins.edit([&](QTextCursor &cursor) {
            cursor.insertText(QStringLiteral("Before"));
            cursor.insertBlock(blockLayoutFormat(entry.format));
            QTextCharFormat larger;
            larger.setFontPointSize(17);
            cursor.insertText(entry.text.left(entry.text.size() / 2));
            cursor.insertText(entry.text.mid(entry.text.size() / 2), larger);
            cursor.insertBlock(blockLayoutFormat([](QTextBlockFormat &f) { f.setTopMargin(3); }));
            cursor.insertText(QStringLiteral("After"));
        });
        EXPECT_EQ(twins.differences().toStdString(), "");
        EXPECT_EQ(twins.hitDifferences().toStdString(), "");
    }
}

TEST(BlockOffsetDocumentLayout, FollowsRandomEditsAsTheStandardLayoutDoes) {
    BlockLayoutTwins twins(220);
    twins.edit([](QTextCursor &cursor) {
        for (int index = 0; index < 40; ++index) {
            if (index > 0)
                cursor.insertBlock(blockLayoutFormat([&](QTextBlockFormat &f) { f.setTopMargin(index % 4); f.setBottomMargin(index % 3); }));
            cursor.insertText(index % 5 == 0 ? blockLayoutLongText : QStringLiteral("Paragraph %1").arg(index));
        }
    });
    ASSERT_EQ(twins.differences().toStdString(), "");
    QRandomGenerator random(38);
    const QStringList insertions = {QStringLiteral("x"), QStringLiteral("\n"), QStringLiteral("two words\nand a new paragraph"),
                                    blockLayoutLongText, QString(QChar(0x2028))};
    for (int step = 0; step < 300; ++step) {
        const int length = twins.standard.characterCount() - 1;
        const int at = int(random.bounded(length + 1));
        const int kind = int(random.bounded(4));
        const int removed = kind == 1 ? int(random.bounded(std::min(length - at, 80) + 1)) : 0;
        const QString inserted = kind == 1 ? QString() : insertions.at(int(random.bounded(insertions.size())));
        const int margin = int(random.bounded(12));
        twins.edit([&](QTextCursor &cursor) {
            cursor.setPosition(at);
            if (kind == 3) {
                // A paragraph's look changes without its text.
                QTextBlockFormat format = cursor.blockFormat();
                format.setTopMargin(margin);
                format.setLeftMargin(margin * 2);
                cursor.setBlockFormat(format);
                return;
            }
            cursor.setPosition(at + removed, QTextCursor::KeepAnchor);
            cursor.insertText(inserted);
        });
        const QString differences = twins.differences();
        ASSERT_EQ(differences.toStdString(), "") << "after step " << step;
    }
    EXPECT_EQ(twins.hitDifferences().toStdString(), "");
    // A new width and a new font lay everything out again.
    twins.standard.setTextWidth(140);
    twins.offsets.setTextWidth(140);
    EXPECT_EQ(twins.differences().toStdString(), "");
    QFont font(QStringLiteral("DejaVu Serif"));
    font.setPixelSize(17);
    twins.standard.setDefaultFont(font);
    twins.offsets.setDefaultFont(font);
    EXPECT_EQ(twins.differences().toStdString(), "");
}

TEST(BlockOffsetDocumentLayout, AKeystrokeLaysOutOnlyItsParagraphAndTheOnesBelowMove) {
    BlockLayoutTwins twins(300);
    twins.edit([](QTextCursor &cursor) {
        for (int index = 0; index < 2000; ++index) {
            if (index > 0)
                cursor.insertBlock();
            cursor.insertText(QStringLiteral("Paragraph %1 with a few words").arg(index));
        }
    });
    const QTextBlock middle = twins.offsets.findBlockByNumber(1000);
    const QTextBlock last = twins.offsets.lastBlock();
    const qreal lastTop = twins.offsets.documentLayout()->blockBoundingRect(last).top();
    twins.edit([&](QTextCursor &cursor) {
        cursor.setPosition(middle.position() + 3);
        cursor.insertText(QStringLiteral("x"));
    });
    EXPECT_EQ(twins.layout->lastLaidOutBlockCount(), 1);
    EXPECT_EQ(twins.offsets.documentLayout()->blockBoundingRect(last).top(), lastTop);
    twins.edit([&](QTextCursor &cursor) {
        cursor.setPosition(middle.position() + 3);
        cursor.insertText(QStringLiteral("\n"));
    });
    EXPECT_EQ(twins.layout->lastLaidOutBlockCount(), 2);
    EXPECT_GT(twins.offsets.documentLayout()->blockBoundingRect(twins.offsets.lastBlock()).top(), lastTop);
    EXPECT_EQ(twins.differences().toStdString(), "");
}

TEST(BlockOffsetDocumentLayout, PaintsWhatTheStandardLayoutPaints) {
    BlockLayoutTwins twins(260);
    twins.edit([](QTextCursor &cursor) {
        cursor.insertText(blockLayoutLongText);
        cursor.insertBlock(blockLayoutFormat([](QTextBlockFormat &f) {
            f.setTopMargin(8);
            f.setLeftMargin(30);
            f.setBackground(QColor(220, 235, 255));
        }));
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        cursor.insertText(QStringLiteral("A second paragraph, partly "));
        cursor.insertText(QStringLiteral("bold"), bold);
        cursor.insertBlock(blockLayoutFormat([](QTextBlockFormat &f) { f.setAlignment(Qt::AlignRight | Qt::AlignAbsolute); }));
        cursor.insertText(QStringLiteral("Right"));
    });
    const auto paint = [](QTextDocument &document, const QRectF &clip) {
        QImage image(300, int(document.size().height()) + 10, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = clip;
        context.cursorPosition = 12;
        QAbstractTextDocumentLayout::Selection selection;
        selection.cursor = QTextCursor(&document);
        selection.cursor.setPosition(30);
        selection.cursor.setPosition(140, QTextCursor::KeepAnchor);
        selection.format.setBackground(QColor(255, 200, 0));
        context.selections.append(selection);
        document.documentLayout()->draw(&painter, context);
        painter.end();
        return image;
    };
    // The second round draws from the glyphs the first one kept.
    for (int round = 0; round < 2; ++round) {
        for (const QRectF &clip : {QRectF(), QRectF(0, 40, 300, 30)}) {
            SCOPED_TRACE(std::string(clip.isValid() ? "clipped" : "whole") + ", round " + std::to_string(round));
            EXPECT_TRUE(paint(twins.standard, clip) == paint(twins.offsets, clip));
        }
    }
    twins.edit([](QTextCursor &cursor) {
        cursor.setPosition(20);
        cursor.insertText(QStringLiteral("inserted words "));
    });
    EXPECT_TRUE(paint(twins.standard, QRectF()) == paint(twins.offsets, QRectF())) << "after an edit of a drawn paragraph";
}

// Shaped glyphs are kept for what has been drawn (the next paint, caret and
// hit tests there read them), not for every paragraph of a long note.
TEST(BlockOffsetDocumentLayout, KeepsShapedGlyphsOnlyForDrawnParagraphs) {
    BlockLayoutTwins twins(300);
    twins.edit([](QTextCursor &cursor) {
        for (int index = 0; index < 200; ++index) {
            if (index > 0)
                cursor.insertBlock();
            cursor.insertText(QStringLiteral("Paragraph %1 with a few words").arg(index));
        }
    });
    twins.offsets.setTextWidth(280);
    QImage image(300, 200, QImage::Format_ARGB32);
    QPainter painter(&image);
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = QRectF(0, 0, 300, 200);
    twins.offsets.documentLayout()->draw(&painter, context);
    painter.end();
    EXPECT_TRUE(twins.offsets.findBlockByNumber(1).layout()->cacheEnabled()) << "drawn";
    EXPECT_FALSE(twins.offsets.findBlockByNumber(150).layout()->cacheEnabled()) << "never in view";
}

TEST(BlockOffsetDocumentLayout, ALongDocumentLaidOutInSlicesEndsAsTheStandardLayout) {
    // A long document is laid out a slice at a time; whatever asks where a
    // block is gets the exact place, edits meanwhile are laid out where they
    // land, and once the slices are done nothing differs from one layout
    // of the whole.
    BlockLayoutTwins twins(300);
    const auto fill = [](QTextCursor &cursor) { blockLayoutFillLong(cursor); };
    twins.edit(fill);
    ASSERT_GE(twins.offsets.characterCount(), BlockOffsetDocumentLayout::slicedLayoutThreshold);
    // Where a block far down lies is asked before its slice came.
    const QTextBlock far = twins.offsets.findBlockByNumber(3000);
    EXPECT_EQ(twins.offsets.documentLayout()->blockBoundingRect(far),
              twins.standard.documentLayout()->blockBoundingRect(twins.standard.findBlockByNumber(3000)));
    EXPECT_EQ(twins.offsets.documentLayout()->hitTest(QPointF(40, 5), Qt::FuzzyHit),
              twins.standard.documentLayout()->hitTest(QPointF(40, 5), Qt::FuzzyHit));

    // The whole text again, laid out anew; then edits before, among and
    // after the blocks laid out so far.
    twins.edit([&](QTextCursor &cursor) {
        cursor.select(QTextCursor::Document);
        cursor.removeSelectedText();
        fill(cursor);
    });
    twins.edit([](QTextCursor &cursor) {
        cursor.setPosition(5);
        cursor.insertText(QStringLiteral("early words\nand a new paragraph"));
    });
    const int middle = twins.offsets.findBlockByNumber(2500).position() + 4;
    twins.edit([&](QTextCursor &cursor) {
        cursor.setPosition(middle);
        cursor.insertText(QStringLiteral("x\ny"));
        cursor.setPosition(middle + 200, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    });
    twins.edit([](QTextCursor &cursor) {
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(QStringLiteral(" the last words"));
    });
    // The slices run in the event loop's turns.
    for (int turn = 0; turn < 100000 && !twins.layout->isLaidOutWhole(); ++turn)
        QCoreApplication::processEvents();
    EXPECT_TRUE(twins.layout->isLaidOutWhole());
    // The standard layout lays a long document out lazily too, and after
    // these edits leaves blocks far down without lines: the reference is
    // its layout of the whole text as it stands now.
    twins.standard.markContentsDirty(0, twins.standard.characterCount());
    EXPECT_EQ(twins.differences().toStdString(), "");
    const qreal bottom = twins.standard.size().height();
    for (const QPointF point : {QPointF(10, bottom / 2), QPointF(120, bottom - 3), QPointF(60, bottom + 10)})
        EXPECT_EQ(twins.offsets.documentLayout()->hitTest(point, Qt::FuzzyHit),
                  twins.standard.documentLayout()->hitTest(point, Qt::FuzzyHit));
}

namespace {

/// The document's paint of a band from `top`, as a view scrolled there shows it.
QImage blockLayoutPaintBand(QTextDocument &document, qreal top, qreal height) {
    QImage image(300, int(std::ceil(height)), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.translate(0, -top);
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = QRectF(0, top, 300, height);
    document.documentLayout()->draw(&painter, context);
    painter.end();
    return image;
}

} // namespace

TEST(BlockOffsetDocumentLayout, ALongDocumentOpenedAtItsEndLaysOutTheEndFirstAndEndsAsTheStandardLayout) {
    // A view opening a long document with the caret at its end has the
    // blocks there laid out first: the blocks above wait for their slices,
    // the end is drawn, hit and measured as the standard layout has it
    // (only placed where the estimates above put it), each slice says how
    // far the blocks below it moved, edits above, among and below the blocks
    // laid out ahead are laid out where they land, and once the slices are
    // done nothing differs from one layout of the whole.
    BlockLayoutTwins twins(300);
    const int count = 16000;
    twins.edit([](QTextCursor &cursor) { blockLayoutFillLong(cursor, count); });
    // How far the first slice got from the top depends on the machine.
    int prefix = 0;
    for (int step = count; step > 0; step /= 2)
        while (prefix + step < count && twins.layout->isLaidOutThrough(prefix + step))
            prefix += step;
    ASSERT_LT(prefix, count - 4000) << "the first slice is a slice";
    QList<std::pair<qreal, qreal>> moves;
    QObject::connect(twins.layout, &BlockOffsetDocumentLayout::blocksMoved,
                     [&](qreal from, qreal by) { moves.append({from, by}); });
    QAbstractTextDocumentLayout *offsets = twins.offsets.documentLayout();
    QAbstractTextDocumentLayout *standard = twins.standard.documentLayout();
    // The end region the view compares, where the standard layout has it.
    const auto compareEnd = [&](const char *when) {
        SCOPED_TRACE(when);
        const QRectF last = offsets->blockBoundingRect(twins.offsets.lastBlock());
        const QRectF standardLast = standard->blockBoundingRect(twins.standard.lastBlock());
        EXPECT_EQ(last.size(), standardLast.size());
        const qreal shift = standardLast.top() - last.top();
        for (const QPointF point : {QPointF(30, last.top() + 4), QPointF(200, last.top() - 30), QPointF(120, last.bottom() - 2),
                                    QPointF(280, last.top() - 150)})
            EXPECT_EQ(offsets->hitTest(point, Qt::FuzzyHit), standard->hitTest(point + QPointF(0, shift), Qt::FuzzyHit))
                << point.x() << "," << point.y();
        EXPECT_TRUE(blockLayoutPaintBand(twins.offsets, last.top() - 200, 200 + last.height()) ==
                    blockLayoutPaintBand(twins.standard, standardLast.top() - 200, 200 + last.height()));
    };

    twins.layout->layOutAround(twins.offsets.characterCount() - 1, 400, 400);
    EXPECT_TRUE(twins.layout->placesBlocksProvisionally());
    compareEnd("laid out ahead");
    EXPECT_FALSE(twins.layout->isLaidOutThrough(prefix + 1)) << "nothing far above the end is laid out for it";

    // The caret clicked into the middle lays the blocks there out ahead too.
    const int middle = (prefix + count) / 2;
    twins.layout->layOutAround(twins.offsets.findBlockByNumber(middle).position() + 3, 100, 200);
    EXPECT_FALSE(twins.layout->isLaidOutThrough(prefix + 1));
    EXPECT_EQ(twins.offsets.findBlockByNumber(middle + 1).layout()->lineCount(),
              twins.standard.findBlockByNumber(middle + 1).layout()->lineCount());

    // Edits above everything laid out ahead, between the two regions, across
    // the start of the end region, inside it and after its last character.
    const auto editAt = [&](int blockNumber, int offset, int removed, const QString &inserted) {
        const int at = twins.offsets.findBlockByNumber(blockNumber).position() + offset;
        twins.edit([&](QTextCursor &cursor) {
            cursor.setPosition(at);
            cursor.setPosition(at + removed, QTextCursor::KeepAnchor);
            cursor.insertText(inserted);
        });
    };
    editAt(prefix / 2, 4, 200, QStringLiteral("x\ny"));
    editAt((prefix + middle) / 2, 4, 200, QStringLiteral("x\ny"));
    editAt((middle + count) / 2, 2, 0, QStringLiteral("two words\nand a new paragraph"));
    editAt(count - 40, 5, 2000, QStringLiteral("joined"));
    editAt(twins.offsets.blockCount() - 2, 3, 0, QStringLiteral(" inserted near the end"));
    twins.edit([](QTextCursor &cursor) {
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(QStringLiteral(" the last words\nand a last paragraph"));
    });
    ASSERT_FALSE(twins.layout->isLaidOutWhole());
    // The standard layout leaves blocks after such edits without lines:
    // its reference is the layout of the whole text as it stands.
    twins.standard.markContentsDirty(0, twins.standard.characterCount());
    compareEnd("after the edits");

    // The slices run in the event loop's turns; a view following the moves
    // they tell keeps the last block where it showed it.
    moves.clear();
    qreal followed = offsets->blockBoundingRect(twins.offsets.lastBlock()).top();
    for (int turn = 0; turn < 100000 && !twins.layout->isLaidOutWhole(); ++turn)
        QCoreApplication::processEvents();
    EXPECT_TRUE(twins.layout->isLaidOutWhole());
    EXPECT_FALSE(twins.layout->placesBlocksProvisionally());
    EXPECT_FALSE(moves.isEmpty());
    for (const auto &[from, by] : moves)
        if (from <= followed)
            followed += by;
    EXPECT_EQ(followed, offsets->blockBoundingRect(twins.offsets.lastBlock()).top());
    EXPECT_EQ(twins.differences().toStdString(), "");
    const qreal bottom = twins.standard.size().height();
    for (const QPointF point : {QPointF(10, bottom / 3), QPointF(120, bottom - 3), QPointF(60, bottom + 10)})
        EXPECT_EQ(offsets->hitTest(point, Qt::FuzzyHit), standard->hitTest(point, Qt::FuzzyHit));
}
