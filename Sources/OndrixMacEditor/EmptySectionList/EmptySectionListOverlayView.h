#pragma once
#include "OndrixMacEditorExport.h"
#include <QWidget>
#include <optional>

#include "OndrixMacEditor/EmptySectionList/SunMoonCalculations.h"
#include "OndrixMacEditor/EmptySectionList/TimeZoneLocations.h"
#include "Platform/Dates/TimeZone.h"

class QFrame;
class QLabel;
class QSlider;
class QTimer;

namespace orvex {
class Day;
}

namespace ondrix {

class LandscapeView;
class ThemeManager;

/// Stands in for an empty note list: a title and an explanation above a
/// landscape whose moment follows the real time of day at the user's place
/// (sunrise, noon and sunset from the time zone's location) and whose moon
/// shows the real phase. It re-evaluates the scene at the start of every
/// minute and swaps between the light and dark landscape with the theme.
class ONDRIX_MAC_EDITOR_EXPORT EmptySectionListOverlayView : public QWidget {
    Q_OBJECT
public:
    static const QString didShowNotification;  // "DidShowEmptySectionListOverlayView"
    static const QString didHideNotification;  // "DidHideEmptySectionListOverlayView"

    explicit EmptySectionListOverlayView(QWidget *parent = nullptr);
    /// With the theme manager, time zone and location table to use (tests).
    EmptySectionListOverlayView(ThemeManager &themeManager, platform::TimeZone timeZone,
                                const TimeZoneLocations &locations, QWidget *parent = nullptr);
    ~EmptySectionListOverlayView() override;

    // The parts of the view.
    [[nodiscard]] QFrame *backgroundContainer() const { return m_backgroundContainer; }
    [[nodiscard]] QWidget *backgroundView() const { return m_backgroundView; }
    [[nodiscard]] QLabel *titleLabel() const { return m_titleLabel; }
    [[nodiscard]] QLabel *explanationLabel() const { return m_explanationLabel; }
    [[nodiscard]] QSlider *progressSlider() const { return m_progressSlider; }
    [[nodiscard]] QSlider *moonSlider() const { return m_moonSlider; }
    [[nodiscard]] QSlider *dateSlider() const { return m_dateSlider; }
    [[nodiscard]] QSlider *hourSlider() const { return m_hourSlider; }
    [[nodiscard]] QLabel *dateTextField() const { return m_dateTextField; }

    [[nodiscard]] bool autoRefresh() const { return m_autoRefresh; }
    void setAutoRefresh(bool autoRefresh) { m_autoRefresh = autoRefresh; }
    [[nodiscard]] const QString &refreshTimerName() const { return m_refreshTimerName; }
    /// The pending refresh, if any.
    [[nodiscard]] const QTimer *refreshTimer() const;
    void cancelRefresh();

    /// Seconds into the landscape's two-second timeline; call `applyProgress`
    /// after setting it.
    [[nodiscard]] float progress() const { return m_progress; }
    void setProgress(float progress) { m_progress = progress; }
    [[nodiscard]] platform::Date date() const { return m_date; }
    /// Re-evaluates the whole scene for the moment.
    void setDate(platform::Date date);
    [[nodiscard]] double moonphase() const { return m_moonphase; }
    /// Moves the moon's shadow for the phase.
    void setMoonphase(double moonphase);

    void applyProgress();
    void applyCurrentTheme();
    /// The scene view to show instead of the current one, or none when it fits.
    [[nodiscard]] virtual QWidget *backgroundViewForCurrentTheme();
    void scheduleRefresh();
    void hideDebugControls();

    [[nodiscard]] SunTimes sunInfo(const orvex::Day &day) const;
    [[nodiscard]] float sceneProgress() const;
    [[nodiscard]] double moonPhaseLayerOffset() const;
    [[nodiscard]] std::optional<GeographicLocation> location(const platform::TimeZone &timeZone) const;
    [[nodiscard]] bool isLocatedOnNorthernHemisphere(const platform::TimeZone &timeZone) const;

protected:
    /// How the landscape starts: built with the view, or a plain stand-in
    /// that `applyCurrentTheme` replaces once a subclass offers its scene.
    enum class SceneStart { withView, later };
    EmptySectionListOverlayView(SceneStart sceneStart, QWidget *parent);

    /// Completes the set-up: hides the debugging controls, fills the labels,
    /// applies the theme and follows its changes.
    void awakeFromNib();

private:
    void buildViews(SceneStart sceneStart);
    void updateDateFromSliders(int days, int hours);

    ThemeManager &m_themeManager;
    platform::TimeZone m_timeZone;
    const TimeZoneLocations &m_locations;
    QFrame *m_backgroundContainer = nullptr;
    QWidget *m_backgroundView = nullptr;
    QWidget *m_stackView = nullptr;
    QLabel *m_titleLabel = nullptr;
    QLabel *m_explanationLabel = nullptr;
    QSlider *m_progressSlider = nullptr;
    QSlider *m_moonSlider = nullptr;
    QSlider *m_dateSlider = nullptr;
    QSlider *m_hourSlider = nullptr;
    QLabel *m_progressTextField = nullptr;
    QLabel *m_moonTextField = nullptr;
    QLabel *m_dateTextField = nullptr;
    bool m_autoRefresh = true;
    QString m_refreshTimerName;
    QTimer *m_refreshTimer = nullptr;
    float m_progress = 0;
    platform::Date m_date;
    double m_moonphase = 0;
};

} // namespace ondrix
