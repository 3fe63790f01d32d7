#pragma once
#include "OndrixNoteTextExport.h"
#include <QRectF>
#include <memory>
#include <optional>
#include "Platform/Images/Image.h"

class QPainter;

namespace ondrix {

class FullWidthImageRepresentation;
class HorizontalRuleWidget;
class TableWidget;
class ThumbnailAttachmentRepresentation;

/// What the note text draws with the graphics library: attachment cells,
/// rules and tables. The graphics library brings a display stack that a
/// program writing notes without showing them never needs, so the drawing
/// lives in a module of its own (OndrixNoteTextPainting) that is loaded the
/// first time something is drawn. Where the module is missing nothing is
/// drawn: representations make no image and widgets paint nothing.
class ONDRIX_NOTE_TEXT_EXPORT NoteTextPainting {
public:
    NoteTextPainting() = default;
    NoteTextPainting(const NoteTextPainting &) = delete;
    NoteTextPainting &operator=(const NoteTextPainting &) = delete;
    virtual ~NoteTextPainting();

    /// What `FullWidthImageRepresentation::image` answers for a cell of this size.
    [[nodiscard]] virtual std::optional<platform::Image> fullWidthImage(const FullWidthImageRepresentation &representation,
                                                                       double width, double height,
                                                                       bool drawFlipped) const = 0;
    /// What `ThumbnailAttachmentRepresentation::image` answers for a cell of this size.
    [[nodiscard]] virtual std::optional<platform::Image> thumbnailImage(
        const ThumbnailAttachmentRepresentation &representation, double width, double height,
        bool drawFlipped) const = 0;
    virtual void drawHorizontalRule(const HorizontalRuleWidget &widget, QPainter &painter) const = 0;
    virtual void drawTable(TableWidget &widget, QPainter &painter, const QRectF &dirtyRect) const = 0;

    /// The installed painting, the module's unless another was installed;
    /// null when there is none. Safe from any thread.
    [[nodiscard]] static std::shared_ptr<const NoteTextPainting> installed();
    /// Installs a painting (null removes it) and returns the one it replaces.
    static std::shared_ptr<const NoteTextPainting> install(std::shared_ptr<const NoteTextPainting> painting);
};

} // namespace ondrix
