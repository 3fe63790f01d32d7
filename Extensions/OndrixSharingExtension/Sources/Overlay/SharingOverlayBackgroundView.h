#pragma once
#include "OndrixShareKitExport.h"
#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <memory>
#include "OndrixMacEditor/EmptySectionList/EmptySectionListKiteExportView.h"
#include "OndrixMacEditor/EmptySectionList/EmptySectionListKiteExportView_dark.h"

class QTimer;

namespace ondrix {

class LandscapeView;
class ParachuteEmitter;

/// The layer of parachutes over a landscape: emitters laid out over the
/// scene's "Universe" layer and painted on a timer.
class ONDRIX_SHARE_KIT_EXPORT ParachutesLayer : public QWidget {
    Q_OBJECT
public:
    /// None when the landscape has no "Universe" layer (logged).
    static ParachutesLayer *make(LandscapeView &landscape, bool dark, std::uint32_t seed);
    ~ParachutesLayer() override;

    [[nodiscard]] const ParachuteEmitter &emitter() const { return *m_emitter; }
    /// Seconds since the parachutes started (tests set it).
    [[nodiscard]] double time() const;
    void setTime(double seconds);

protected:
    void paintEvent(QPaintEvent *event) override;
    /// Follows the landscape's size.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ParachutesLayer(LandscapeView &landscape, std::unique_ptr<ParachuteEmitter> emitter, QRectF universe);

    std::unique_ptr<ParachuteEmitter> m_emitter;
    QRectF m_universe;  // in design coordinates
    QElapsedTimer m_clock;
    double m_fixedTime = -1;
    QTimer *m_timer = nullptr;
};

/// What both welcome scenes add to their landscape.
class ONDRIX_SHARE_KIT_EXPORT Parachutable {
public:
    virtual ~Parachutable();
    [[nodiscard]] bool showParachutes() const { return m_parachutesLayer != nullptr; }
    /// Builds the parachutes when there are none; false drops them.
    void setShowParachutes(bool show);
    [[nodiscard]] ParachutesLayer *parachutesLayer() const { return m_parachutesLayer; }
    /// The seed of the next parachutes (a random one unless set).
    void setParachuteSeed(std::uint32_t seed) { m_seed = seed; }

protected:
    [[nodiscard]] virtual LandscapeView &landscape() = 0;
    [[nodiscard]] virtual bool isDark() const = 0;

private:
    QPointer<ParachutesLayer> m_parachutesLayer;
    std::uint32_t m_seed;

protected:
    Parachutable();
};

/// The light welcome scene.
class ONDRIX_SHARE_KIT_EXPORT SharingOverlayBackgroundView : public EmptySectionListOverlayBackgroundView, public Parachutable {
    Q_OBJECT
public:
    explicit SharingOverlayBackgroundView(QWidget *parent = nullptr);

protected:
    [[nodiscard]] LandscapeView &landscape() override { return *this; }
    [[nodiscard]] bool isDark() const override { return false; }
};

/// The dark welcome scene.
class ONDRIX_SHARE_KIT_EXPORT SharingOverlayDarkBackgroundView : public EmptySectionListOverlayDarkBackgroundView, public Parachutable {
    Q_OBJECT
public:
    explicit SharingOverlayDarkBackgroundView(QWidget *parent = nullptr);

protected:
    [[nodiscard]] LandscapeView &landscape() override { return *this; }
    [[nodiscard]] bool isDark() const override { return true; }
};

} // namespace ondrix
