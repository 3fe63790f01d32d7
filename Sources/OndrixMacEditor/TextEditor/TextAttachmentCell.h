#pragma once
#include "OndrixMacEditorExport.h"
#include <QRectF>
#include <memory>
#include "Platform/Core/Range.h"
#include "Platform/TextStyles/TextAttachment.h"

class QPainter;

namespace platform {
class AttributedString;
}

namespace ondrix {

/// What a cell may know of the view that draws it.
struct ONDRIX_MAC_EDITOR_EXPORT TextAttachmentCellContext {
    /// Whether the drawing view is a text view with a selection.
    bool inTextView = false;
    platform::Range selectedRange = platform::Range(0, 0);
    /// Pixels per point of the window; 0 when the view is in no window.
    double windowBackingScale = 0;
};

/// What sizes and draws one attachment character in the editor's text view,
/// in place of the plain picture of its attachment.
///
/// Frames are relative to the glyph's position on the baseline, y upwards:
/// a frame whose origin is (0, -4) lowers the picture 4 points below the
/// baseline. Main thread only.
class ONDRIX_MAC_EDITOR_EXPORT TextAttachmentCell {
public:
    virtual ~TextAttachmentCell();

    /// The frame for a line of `availableWidth`; `text` is the laid-out text
    /// (none when unknown) and `characterIndex` the attachment's position.
    [[nodiscard]] virtual QRectF cellFrame(platform::TextAttachment &attachment, double availableWidth,
                                           const platform::AttributedString *text, qsizetype characterIndex) = 0;
    /// Draws into `frame` (view coordinates, y down) of the painter.
    virtual void draw(QPainter &painter, const QRectF &frame, platform::TextAttachment &attachment,
                      const TextAttachmentCellContext &context) = 0;
};

/// An attachment whose character a cell draws.
class ONDRIX_MAC_EDITOR_EXPORT TextAttachmentCellHolder {
public:
    virtual ~TextAttachmentCellHolder();
    [[nodiscard]] virtual std::shared_ptr<TextAttachmentCell> attachmentCell() const = 0;
};

/// A plain attachment carrying a cell (the style sheet's pictures and the
/// caps of tokens).
class ONDRIX_MAC_EDITOR_EXPORT CellTextAttachment final : public platform::TextAttachment, public TextAttachmentCellHolder {
public:
    explicit CellTextAttachment(std::shared_ptr<TextAttachmentCell> cell);
    ~CellTextAttachment() override;

    [[nodiscard]] std::shared_ptr<TextAttachmentCell> attachmentCell() const override { return m_cell; }
    void setAttachmentCell(std::shared_ptr<TextAttachmentCell> cell) { m_cell = std::move(cell); }

private:
    std::shared_ptr<TextAttachmentCell> m_cell;
};

/// The cell of an attachment, when it has one.
[[nodiscard]] ONDRIX_MAC_EDITOR_EXPORT std::shared_ptr<TextAttachmentCell> attachmentCell(const platform::TextAttachment &attachment);

} // namespace ondrix
