#pragma once
#include "OndrixNoteTextExport.h"
#include <QString>
#include <memory>
#include <optional>
#include "OrvexFoundation/Signals/Signal.h"
#include "Platform/Images/Image.h"

namespace platform {
class DispatchQueue;
}

namespace ondrix {

/// The first page of a PDF document as a picture no larger than its bounds,
/// as attachment cards show it.
///
/// Rendering a page can take seconds. By default a picture is rendered when
/// it is asked for, on the asking thread. A window that must not wait turns
/// on `setRendersInBackground`: then an answer comes at once, the picture
/// when it was rendered before, otherwise none while a worker thread renders
/// it; `didRender` fires on the main queue when it is done, so the window can
/// draw it. Background pictures are kept, a bounded number of them, so each
/// is rendered once.
class ONDRIX_NOTE_TEXT_EXPORT PDFPageRenderer {
public:
    enum class Availability {
        /// The picture is in the answer.
        ready,
        /// A worker renders it; ask again after `didRender`.
        rendering,
        /// The document has no page that renders.
        unavailable,
    };
    struct Answer {
        Availability availability = Availability::unavailable;
        std::optional<platform::Image> picture;
    };

    /// The process's renderer; it lives as long as the process.
    [[nodiscard]] static PDFPageRenderer &shared();
    ~PDFPageRenderer();
    PDFPageRenderer(const PDFPageRenderer &) = delete;
    PDFPageRenderer &operator=(const PDFPageRenderer &) = delete;

    /// The first page of the document at `path` resized to the maximum width
    /// or height given (the page's own size for none).
    [[nodiscard]] Answer picture(const QString &path, std::optional<double> maximumWidth,
                                 std::optional<double> maximumHeight);

    [[nodiscard]] bool rendersInBackground() const;
    void setRendersInBackground(bool rendersInBackground);
    /// Where background renders run: the global user-initiated queue unless
    /// set (none sets it back).
    void setRenderQueue(std::shared_ptr<platform::DispatchQueue> queue);
    /// Grows by one whenever a background render ends; a drawing made before
    /// may show a placeholder that can now be replaced.
    [[nodiscard]] quint64 generation() const;
    /// Blocks until no background render runs.
    void waitUntilIdle() const;
    /// Forgets the kept pictures (renders under way still finish).
    void removeAllPictures();

    /// The document's path, on the main queue, after its background render ended.
    orvex::Signal<QString> didRender;

    /// At most this many background pictures are kept.
    static constexpr qsizetype keptPictureLimit = 64;

private:
    PDFPageRenderer();

    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace ondrix
