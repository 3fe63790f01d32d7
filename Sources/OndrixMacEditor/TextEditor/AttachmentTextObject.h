#pragma once
#include <QHash>
#include <QImage>
#include <QObject>
#include <QTextObjectInterface>
#include <functional>
#include <memory>

namespace platform {
class AttributedString;
class TextAttachment;
} // namespace platform

namespace ondrix {

/// Sizes and draws the attachment characters (U+FFFC) of a mirror document:
/// a picture attachment at its image's size in points, a widget character
/// at the bounds its widget (or attachment) asks for. A widget character is
/// drawn as a faint frame, which the widget's view covers once placed.
class AttachmentTextObject : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    explicit AttachmentTextObject(std::function<const platform::AttributedString *()> text);

    QSizeF intrinsicSize(QTextDocument *document, int positionInDocument, const QTextFormat &format) override;
    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *document, int positionInDocument,
                    const QTextFormat &format) override;

    /// The point size of a picture attachment's image (pixels over its scale).
    [[nodiscard]] static QSizeF pictureSize(const QImage &image);

private:
    [[nodiscard]] QImage image(const std::shared_ptr<platform::TextAttachment> &attachment);

    std::function<const platform::AttributedString *()> m_text;
    QHash<const platform::TextAttachment *, QImage> m_images;
};

} // namespace ondrix
