#pragma once
#include "OndrixNoteTextExport.h"
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include "TextTransformation/Attachments/AttachmentAppearance.h"
#include "TextTransformation/Attachments/AttachmentRepresentation.h"
#include "TextTransformation/Attachments/AttachmentVisualContent.h"

class QFont;

namespace ondrix {

/// A 60 × 70 point thumbnail of a picture or a file-type icon, optionally
/// followed by a title area with the attachment's title.
class ONDRIX_NOTE_TEXT_EXPORT ThumbnailAttachmentRepresentation : public AttachmentRepresentation {
public:
    /// The image of an icon identifier (an artwork name).
    using IconProvider = std::function<std::optional<platform::Image>(const QString &)>;

    static constexpr double spaceBetweenAttachments = 0;
    static constexpr double titleAreaWidth = 110;
    static constexpr double cornerRadius = 4;
    static constexpr double borderThickness = 1;
    static constexpr double thumbnailAreaWidth = 60;
    static constexpr double thumbnailAreaHeight = 70;

    ThumbnailAttachmentRepresentation(AttachmentVisualContent content, std::optional<QString> title,
                                      AttachmentAppearance appearance, double backingScale,
                                      IconProvider iconProvider = {});

    [[nodiscard]] double backingScale() const override { return m_backingScale; }
    /// 170 × 70 with a title, else 60 × 70, whatever the width.
    [[nodiscard]] std::pair<double, double> size(double forAvailableWidth) const override;
    /// Drawn by the installed `NoteTextPainting`; none without it.
    [[nodiscard]] std::optional<platform::Image> image(double forAvailableWidth, bool drawFlipped) const override;
    /// The icon identifier shown for icon content.
    [[nodiscard]] QString iconIdentifier() const;
    /// The icon shown for content that is no picture; none for a picture,
    /// without an icon provider or when it has no icon.
    [[nodiscard]] std::optional<platform::Image> iconImage() const;
    [[nodiscard]] const AttachmentVisualContent &content() const { return m_content; }
    [[nodiscard]] const std::optional<QString> &title() const { return m_title; }
    [[nodiscard]] const AttachmentAppearance &appearance() const { return m_appearance; }

    /// The lines of a title as its area shows them: broken at words (a word
    /// too wide anywhere), as many as fit into `areaHeight`, the last one
    /// ending with "…" when text was left out. Defined in
    /// "TextTransformation/Attachments/ThumbnailTitleLines.h", for code built
    /// against the graphics library.
    [[nodiscard]] inline static QStringList titleLines(const QString &title, const QFont &font, double areaWidth,
                                                       double areaHeight);

private:

    AttachmentVisualContent m_content;
    IconProvider m_iconProvider;
    std::optional<QString> m_title;
    AttachmentAppearance m_appearance;
    double m_backingScale;
};

} // namespace ondrix
