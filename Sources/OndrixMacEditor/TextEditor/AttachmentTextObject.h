#pragma once
#include "OndrixMacEditorExport.h"
#include <QHash>
#include <QImage>
#include <QObject>
#include <QTextObjectInterface>
#include <functional>
#include <optional>
#include <memory>
#include "OndrixMacEditor/TextEditor/TextAttachmentCell.h"

namespace platform {
class AttributedString;
class TextAttachment;
} // namespace platform

namespace ondrix {

/// Sizes and draws the attachment characters (U+FFFC) of a mirror document:
/// an attachment with a cell as its cell says (the style sheet's pictures,
/// token caps, file attachment cards), a picture attachment at its image's
/// size in points, a widget character at the bounds its widget (or
/// attachment) asks for. A widget character is drawn as a faint frame,
/// which the widget's view covers once placed.
///
/// A cell's picture may reach below the baseline (its frame's origin and
/// the character's baseline offset): the object then reports only the part
/// above the baseline as its height, so the line grows no taller than it
/// must, and the picture is drawn down from the object's top.
class ONDRIX_MAC_EDITOR_EXPORT AttachmentTextObject : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    explicit AttachmentTextObject(std::function<const platform::AttributedString *()> text);

    /// The document layout asks while it lays a line out: the size is kept
    /// as the one the object was last laid out at.
    QSizeF intrinsicSize(QTextDocument *document, int positionInDocument, const QTextFormat &format) override;
    /// The size the object would take now, without taking it.
    [[nodiscard]] QSizeF measure(QTextDocument *document, int positionInDocument, const QTextFormat &format);
    /// The size the attachment was last laid out at; none before its first layout.
    [[nodiscard]] std::optional<QSizeF> laidOutSize(const platform::TextAttachment *attachment) const;
    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *document, int positionInDocument,
                    const QTextFormat &format) override;

    /// The point size of a picture attachment's image (pixels over its scale).
    [[nodiscard]] static QSizeF pictureSize(const QImage &image);

    /// What cells are told of the drawing view; nothing by default.
    void setCellContextProvider(std::function<TextAttachmentCellContext()> provider) {
        m_cellContext = std::move(provider);
    }
    /// A cell's frame at a position, with the character's baseline offset
    /// added (y up, relative to the baseline).
    [[nodiscard]] QRectF cellFrame(TextAttachmentCell &cell, platform::TextAttachment &attachment, QTextDocument *document,
                                   int positionInDocument);

private:
    [[nodiscard]] QImage image(const std::shared_ptr<platform::TextAttachment> &attachment);

    std::function<const platform::AttributedString *()> m_text;
    std::function<TextAttachmentCellContext()> m_cellContext;
    QHash<const platform::TextAttachment *, QImage> m_images;
    QHash<const platform::TextAttachment *, QSizeF> m_laidOutSizes;
};

} // namespace ondrix
