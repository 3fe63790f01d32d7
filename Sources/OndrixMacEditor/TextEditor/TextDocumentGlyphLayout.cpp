#include "OndrixMacEditor/TextEditor/TextDocumentGlyphLayout.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <utility>
#include "OndrixMacEditor/TextEditor/TextDocumentMirror.h"

namespace ondrix {

namespace {

/// The block and line that show a character; an invalid line when it is not laid out.
struct TextDocumentGlyphLayoutLine {
    QTextBlock block;
    QTextLine line;
    int positionInBlock = 0;
};

TextDocumentGlyphLayoutLine textDocumentGlyphLayoutLine(const TextDocumentMirror &mirror, qsizetype glyph) {
    TextDocumentGlyphLayoutLine found;
    const QTextDocument &document = mirror.document();
    if (glyph < 0 || glyph >= mirror.model()->length())
        return found;
    found.block = document.findBlock(int(glyph));
    // A long text is laid out in slices: its block is laid out first.
    if (found.block.isValid())
        (void)document.documentLayout()->blockBoundingRect(found.block);
    if (!found.block.isValid() || !found.block.layout())
        return found;
    found.positionInBlock = int(glyph) - found.block.position();
    found.line = found.block.layout()->lineForTextPosition(found.positionInBlock);
    return found;
}

} // namespace

platform::Range TextDocumentGlyphLayout::glyphRange(platform::Range forCharacterRange) const {
    if (forCharacterRange.length != 1 || !textDocumentGlyphLayoutLine(m_mirror, forCharacterRange.location).line.isValid())
        return platform::Range::notFoundRange();
    return forCharacterRange;
}

QSizeF TextDocumentGlyphLayout::attachmentSize(qsizetype forGlyphAt) const {
    const platform::AttributedString &model = *m_mirror.model();
    if (forGlyphAt < 0 || forGlyphAt >= model.length() || model.string().at(forGlyphAt) != QChar(0xFFFC))
        return {};
    return m_mirror.objectRect(forGlyphAt).size();
}

QRectF TextDocumentGlyphLayout::lineFragmentRect(qsizetype forGlyphAt) const {
    const TextDocumentGlyphLayoutLine found = textDocumentGlyphLayoutLine(m_mirror, forGlyphAt);
    if (!found.line.isValid())
        return {};
    const QRectF block = m_mirror.document().documentLayout()->blockBoundingRect(found.block);
    return found.line.rect().translated(block.topLeft());
}

QPointF TextDocumentGlyphLayout::location(qsizetype forGlyphAt) const {
    const TextDocumentGlyphLayoutLine found = textDocumentGlyphLayoutLine(m_mirror, forGlyphAt);
    if (!found.line.isValid())
        return {};
    return QPointF(found.line.cursorToX(found.positionInBlock) - found.line.x(), found.line.ascent());
}

void TextDocumentGlyphLayout::ensureLayout() {
    // The layout keeps the size an inline object had when its line was last
    // laid out; a widget that got or lost its view since then takes its
    // room from the view now, so its line is laid out again.
    if (m_mirror.layOutObjectsAgain())
        m_objectsResized = true;
}

bool TextDocumentGlyphLayout::takeObjectsResized() {
    return std::exchange(m_objectsResized, false);
}

} // namespace ondrix
