#pragma once
#include "OndrixShareKitExport.h"
#include <QList>
#include <QString>
#include <functional>
#include "NSItemProvider/DecodedItem.h"
#include "OndrixMacEditor/EmptySectionList/EmptySectionListOverlayView.h"

namespace ondrix {

/// The welcome overlay of the share window: the empty-list landscape with
/// parachutes, asking where the shared content goes. It is shown when no
/// previous destination can be restored and fades away once one is chosen.
class ONDRIX_SHARE_KIT_EXPORT SharingOverlayView : public EmptySectionListOverlayView {
    Q_OBJECT
public:
    explicit SharingOverlayView(QWidget *parent = nullptr);

    /// The parachute scene the theme needs, or none when the present one fits.
    [[nodiscard]] QWidget *backgroundViewForCurrentTheme() override;

    /// Builds the overlay over `host` (the share controller's view), leaving
    /// `bottomInset` points of the host uncovered, and starts its parachutes.
    static SharingOverlayView *present(QWidget &host, int bottomInset = 95);
    /// Names what was shared in the title; no items leave the welcome title.
    void updateTitle(const QList<DecodedItem::Category> &decodedCategories);
    /// The title for the shared items: by the kind all items share, else "items".
    [[nodiscard]] static QString titleFor(const QList<DecodedItem::Category> &decodedCategories);
    /// Fades out in half a second, then removes itself and calls `done`.
    void remove(std::function<void()> done);
    /// Whether the landscape is built: it follows the overlay's first frame,
    /// so the window shows without waiting for it.
    [[nodiscard]] bool hasScene() const { return m_sceneReady; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    /// Builds the themed landscape at its moment and starts its parachutes.
    void buildScene();

    bool m_sceneReady = false;
    bool m_sceneScheduled = false;
};

} // namespace ondrix
