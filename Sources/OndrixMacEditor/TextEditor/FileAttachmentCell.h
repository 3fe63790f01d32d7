#pragma once
#include "OndrixMacEditorExport.h"
#include <QString>
#include <optional>
#include "OndrixMacEditor/TextEditor/TextAttachmentCell.h"
#include "Platform/Images/Image.h"

namespace ondrix {

/// The cell of a file attachment: the card takes the width of the line (less
/// the paragraph's head indent) and is drawn dimmed while selected.
class ONDRIX_MAC_EDITOR_EXPORT FileAttachmentCell final : public TextAttachmentCell {
public:
    FileAttachmentCell();
    ~FileAttachmentCell() override;

    /// Where the cell was last laid out; none before.
    [[nodiscard]] std::optional<qsizetype> characterIndex() const { return m_characterIndex; }
    void setCharacterIndex(std::optional<qsizetype> characterIndex) { m_characterIndex = characterIndex; }

    /// The zero rectangle for an attachment that is no file attachment or
    /// without laid-out text.
    [[nodiscard]] QRectF cellFrame(platform::TextAttachment &attachment, double availableWidth,
                                   const platform::AttributedString *text, qsizetype characterIndex) override;
    void draw(QPainter &painter, const QRectF &frame, platform::TextAttachment &attachment,
              const TextAttachmentCellContext &context) override;
    /// The attachment's picture for the frame's size (empty for an
    /// attachment that is no file attachment).
    [[nodiscard]] platform::Image image(const QRectF &withFrame, platform::TextAttachment &attachment) const;
    /// The opacity the cell is drawn with in the context.
    [[nodiscard]] double opacity(const TextAttachmentCellContext &context) const;

    [[nodiscard]] static QString accessibilityRole();
    /// The same label for every attachment.
    [[nodiscard]] static QString accessibilityLabel();

private:
    struct Drawn {
        QSizeF size;
        double backingScale = 0;
        platform::Image image;
        /// `PDFPageRenderer::generation()` when drawn.
        quint64 renderedPages = 0;
    };

    std::optional<qsizetype> m_characterIndex;
    /// The last picture, so a view without image caches does not load the
    /// file again at every paint.
    mutable std::optional<Drawn> m_lastDrawn;
};

} // namespace ondrix
