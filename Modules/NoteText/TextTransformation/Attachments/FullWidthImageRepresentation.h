/*
 * Holds the limits and inputs from which a full-width picture cell is sized and drawn. The layout
 * asks size() for the cell, which allows for padding and display size; image() takes a width as it
 * stands and goes through imageSize(). The inputs are fixed at construction, and the painting
 * reads them back through the accessors.
 */
#pragma once
#include "OndrixNoteTextExport.h"
#include <memory>
#include "Models/Attachment.h"
#include "TextTransformation/Attachments/AttachmentAppearance.h"
#include "TextTransformation/Attachments/AttachmentImageProvider.h"
#include "TextTransformation/Attachments/AttachmentRepresentation.h"

namespace ondrix {

/// An attachment's picture across the text column, scaled to its display
/// size (never enlarged), with rounded corners.
class ONDRIX_NOTE_TEXT_EXPORT FullWidthImageRepresentation : public AttachmentRepresentation {
public:
    // Lower bound for both the box and the resulting cell, so even an empty picture keeps a
    // visible place.
    static constexpr double minimumWidth = 30;
    static constexpr double minimumHeight = 30;
    // Taken off the available width by size() alone.
    static constexpr double rightPaddingInLineFragment = 40;
    static constexpr double cornerRadius = 4;
    static constexpr double drawingPadding = 0;
    static constexpr double maximumWidth = 1250;
    // So large that in practice the box width decides the scale, not the height.
    static constexpr double maximumHeight = 1000000;

    FullWidthImageRepresentation(std::shared_ptr<const AttachmentImageProvider> imageProvider,
                                 AttachmentAppearance appearance, Attachment::DisplaySize displaySize,
                                 double backingScale);

    [[nodiscard]] double backingScale() const override { return m_backingScale; }
    [[nodiscard]] std::pair<double, double> size(double forAvailableWidth) const override;
    /// The image's size when exactly this width is available.
    [[nodiscard]] std::pair<double, double> imageSize(double forAvailableWidth) const;
    /// Drawn by the installed `NoteTextPainting`; none without it.
    [[nodiscard]] std::optional<platform::Image> image(double forAvailableWidth, bool drawFlipped) const override;
    // The returned reference is valid only as long as this representation lives.
    [[nodiscard]] const std::shared_ptr<const AttachmentImageProvider> &imageProvider() const { return m_imageProvider; }
    [[nodiscard]] const AttachmentAppearance &appearance() const { return m_appearance; }

private:
    [[nodiscard]] std::pair<double, double> fittedSize(double boxWidth) const;

    // Must not be null: fittedSize dereferences it without a check.
    std::shared_ptr<const AttachmentImageProvider> m_imageProvider;
    AttachmentAppearance m_appearance;
    // Its raw value is the factor size() applies to the padded width.
    Attachment::DisplaySize m_displaySize;
    double m_backingScale;
};

} // namespace ondrix
