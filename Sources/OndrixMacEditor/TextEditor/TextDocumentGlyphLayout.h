#pragma once
#include "OndrixMacEditorExport.h"
#include "TextTransformation/Widgets/WidgetGlyphLayout.h"

namespace ondrix {

class TextDocumentMirror;

/// The glyphs of a mirrored text view as the widget layout manager reads
/// them. The mirror keeps the model's positions, so a glyph is the
/// character at the same index; a line fragment is one `QTextLine`, in the
/// document's coordinates.
class ONDRIX_MAC_EDITOR_EXPORT TextDocumentGlyphLayout : public WidgetGlyphLayout {
public:
    explicit TextDocumentGlyphLayout(const TextDocumentMirror &mirror) : m_mirror(mirror) {}

    /// The one character when it is laid out on a line; not found otherwise.
    [[nodiscard]] platform::Range glyphRange(platform::Range forCharacterRange) const override;
    /// The inline object's size for an attachment character; empty otherwise.
    [[nodiscard]] QSizeF attachmentSize(qsizetype forGlyphAt) const override;
    [[nodiscard]] QRectF lineFragmentRect(qsizetype forGlyphAt) const override;
    /// The glyph's x and the line's baseline, both from the fragment's origin.
    [[nodiscard]] QPointF location(qsizetype forGlyphAt) const override;
    void ensureLayout() override;
    /// Whether an attachment object took another size in a layout since
    /// the last call (the text around it moved).
    [[nodiscard]] bool takeObjectsResized();

private:
    const TextDocumentMirror &m_mirror;
    bool m_objectsResized = false;
};

} // namespace ondrix
