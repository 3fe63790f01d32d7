/*
 * Shows a title and an explanation above a landscape, and keeps that landscape in step with the
 * clock, the moon and the theme. Work funnels through setDate: it stores the moment, derives the
 * timeline position and moon phase from it, pushes both into the scene and arms a one-shot timer
 * that calls setDate again at the next minute. A theme change may replace the landscape widget, so
 * setDate has to follow it to bring the new one up to date. The constructors do not call setDate
 * themselves; until someone does, progress stays 0 and no timer runs. The hidden sliders feed the
 * same methods.
 */
#include "OndrixMacEditor/EmptySectionList/EmptySectionListOverlayView.h"

#include <QDateTime>
#include <QFrame>
#include <QLabel>
#include <QLocale>
#include <QSlider>
#include <QTimeZone>
#include <QTimer>
#include <QUuid>
#include <QVBoxLayout>
#include <cmath>
#include <typeinfo>

#include "OndrixMacEditor/EditorTexts.h"
#include "OndrixMacEditor/EmptySectionList/EmptySectionListKiteExportView.h"
#include "OndrixMacEditor/EmptySectionList/EmptySectionListKiteExportView_dark.h"
#include "OndrixMacEditor/EmptySectionList/SceneTimeline.h"
#include "OndrixMacEditor/EmptySectionList/TimeZoneLocations.h"
#include "OndrixMacEditor/ThemedDrawing.h"
#include "OndrixMacEditor/Themes/MacOndrixDarkTheme.h"
#include "OndrixMacEditor/Themes/MacOndrixLightTheme.h"
#include "OndrixMacEditor/Themes/ThemeManager.h"
#include "OrvexFoundation/Dates/DateFunctions.h"
#include "OrvexFoundation/Dates/Day.h"
#include "OrvexFoundation/Logging/Logger.h"

namespace ondrix {

const QString EmptySectionListOverlayView::didShowNotification = QStringLiteral("DidShowEmptySectionListOverlayView");
const QString EmptySectionListOverlayView::didHideNotification = QStringLiteral("DidHideEmptySectionListOverlayView");

namespace {

// The moon slider uses the same scale: phase 0.25 sits at 250, just as 1.25 seconds sits at 1250
// on the progress slider.
constexpr int progressSteps = 1000;  // slider steps per second of the timeline

void setTextColor(QLabel *label, const Color &color) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, toQColor(color));
    label->setPalette(palette);
}

} // namespace

EmptySectionListOverlayView::EmptySectionListOverlayView(QWidget *parent)
    : EmptySectionListOverlayView(ThemeManager::shared(), platform::TimeZone::current(), TimeZoneLocations::shared(), parent) {}

// The theme manager and the location table are kept as references and must outlive the view. The
// UUID gives each view a refresh timer name of its own.
EmptySectionListOverlayView::EmptySectionListOverlayView(ThemeManager &themeManager, platform::TimeZone timeZone,
                                                         const TimeZoneLocations &locations, QWidget *parent)
    : QWidget(parent), m_themeManager(themeManager), m_timeZone(std::move(timeZone)), m_locations(locations),
      m_refreshTimerName(QStringLiteral("sectionlist_controller_refresh_") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()),
      m_date(platform::Date::now()) {
    buildViews(SceneStart::withView);
    awakeFromNib();
}

// For subclasses with their own scene. While this constructor runs, virtual calls still resolve to
// this class, so awakeFromNib cannot reach an override of backgroundViewForCurrentTheme; the
// subclass has to call applyCurrentTheme once it is constructed.
EmptySectionListOverlayView::EmptySectionListOverlayView(SceneStart sceneStart, QWidget *parent)
    : QWidget(parent), m_themeManager(ThemeManager::shared()), m_timeZone(platform::TimeZone::current()),
      m_locations(TimeZoneLocations::shared()),
      m_refreshTimerName(QStringLiteral("sectionlist_controller_refresh_") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()),
      m_date(platform::Date::now()) {
    buildViews(sceneStart);
    awakeFromNib();
}

EmptySectionListOverlayView::~EmptySectionListOverlayView() = default;

// Creates the widgets and wires the sliders; it must run before awakeFromNib, which uses the
// pointers set here. The widgets are parented to this view or to the container, so Qt deletes them
// with it.
void EmptySectionListOverlayView::buildViews(SceneStart sceneStart) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_backgroundContainer = new QFrame(this);
    // Without this the container would not paint the Window colour that applyCurrentTheme puts
    // into its palette.
    m_backgroundContainer->setAutoFillBackground(true);
    layout->addWidget(m_backgroundContainer);
    auto *containerLayout = new QVBoxLayout(m_backgroundContainer);
    containerLayout->setContentsMargins(0, 24, 0, 0);
    containerLayout->setSpacing(8);

    m_stackView = new QWidget(m_backgroundContainer);
    auto *stack = new QVBoxLayout(m_stackView);
    stack->setContentsMargins(24, 0, 24, 0);
    m_titleLabel = new QLabel(m_stackView);
    QFont titleFont = m_titleLabel->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    titleFont.setBold(true);
    m_titleLabel->setFont(titleFont);
    m_titleLabel->setAlignment(Qt::AlignHCenter);
    m_explanationLabel = new QLabel(m_stackView);
    m_explanationLabel->setAlignment(Qt::AlignHCenter);
    m_explanationLabel->setWordWrap(true);
    stack->addWidget(m_titleLabel);
    stack->addWidget(m_explanationLabel);
    containerLayout->addWidget(m_stackView);

    const auto slider = [this](int minimum, int maximum) {
        auto *made = new QSlider(Qt::Horizontal, m_backgroundContainer);
        made->setRange(minimum, maximum);
        return made;
    };
    // The timeline lasts two seconds, so the range is 0 to 2000. The date slider counts days
    // around today, the hour slider hours from the start of that day.
    m_progressSlider = slider(0, 2 * progressSteps);
    m_moonSlider = slider(0, progressSteps);
    m_dateSlider = slider(-30, 30);
    m_hourSlider = slider(0, 23);
    m_progressTextField = new QLabel(m_backgroundContainer);
    m_moonTextField = new QLabel(m_backgroundContainer);
    m_dateTextField = new QLabel(m_backgroundContainer);
    for (QWidget *control : std::initializer_list<QWidget *>{m_progressSlider, m_progressTextField, m_moonSlider, m_moonTextField,
                                                             m_dateSlider, m_hourSlider, m_dateTextField})
        containerLayout->addWidget(control);

    // A landscape is costly to build; a view that brings its own scene later
    // shows the container's plain background until then.
    if (sceneStart == SceneStart::withView)
        m_backgroundView = new EmptySectionListOverlayBackgroundView(m_backgroundContainer);
    else
        m_backgroundView = new QWidget(m_backgroundContainer);
    // Stretch 1 gives the landscape the height that the text and controls leave over;
    // applyCurrentTheme repeats it for a replacement.
    containerLayout->addWidget(m_backgroundView, 1);

    // sliderMoved fires only while the user drags. The setValue calls in applyProgress and
    // setMoonphase therefore do not come back here, as they would with valueChanged.
    connect(m_progressSlider, &QSlider::sliderMoved, this, [this](int value) {
        m_progress = float(value) / progressSteps;
        applyProgress();
    });
    connect(m_moonSlider, &QSlider::sliderMoved, this, [this](int value) { setMoonphase(double(value) / progressSteps); });
    connect(m_dateSlider, &QSlider::sliderMoved, this, [this](int days) { updateDateFromSliders(days, m_hourSlider->value()); });
    connect(m_hourSlider, &QSlider::sliderMoved, this, [this](int hours) { updateDateFromSliders(m_dateSlider->value(), hours); });
}

void EmptySectionListOverlayView::awakeFromNib() {
    hideDebugControls();
    m_titleLabel->setText(localizedText(QStringLiteral("sectionList.emptySectionListTitle"), QStringLiteral("No Notes")));
    m_explanationLabel->setText(localizedText(QStringLiteral("sectionList.emptySectionListExplanation"),
                                              QStringLiteral("Notes you add here will show up in this list.")));
    applyCurrentTheme();
    // A swapped-in landscape knows neither the time nor the moon phase, so setDate has to come
    // after applyCurrentTheme.
    connect(&m_themeManager, &ThemeManager::themeChange, this, [this] {
        applyCurrentTheme();
        setDate(platform::Date::now());
    });
}

void EmptySectionListOverlayView::hideDebugControls() {
    for (QWidget *control : std::initializer_list<QWidget *>{m_progressSlider, m_moonSlider, m_dateSlider, m_hourSlider,
                                                             m_progressTextField, m_moonTextField, m_dateTextField})
        control->hide();
}

// The order matters: sceneProgress reads m_date, so the date is stored first. With auto refresh
// on, a date other than now lasts only until the next minute, when the timer sets the current one.
void EmptySectionListOverlayView::setDate(platform::Date date) {
    m_date = date;
    const QDateTime local = date.toQDateTime().toTimeZone(QTimeZone(m_timeZone.identifier().toUtf8()));
    const QString text = QLocale().toString(local, QLocale::ShortFormat);
    m_dateTextField->setText(text);
    ORVEX_LOG_VERBOSE(QStringLiteral("Setting date of scene to: ") + text);
    m_progress = sceneProgress();
    applyProgress();
    setMoonphase(moonIllumination(date).phase);
    scheduleRefresh();
}

void EmptySectionListOverlayView::setMoonphase(double moonphase) {
    m_moonphase = moonphase;
    ORVEX_LOG_VERBOSE(QStringLiteral("Setting Moon phase of scene to: ") + QString::number(moonphase));
    const double x = moonPhaseLayerOffset();
    if (auto *scene = qobject_cast<LandscapeView *>(m_backgroundView)) {
        scene->setLayerPositionX(QStringLiteral("MoonPhase"), x);
        scene->setLayerPositionX(QStringLiteral("MoonPhaseReflection"), x);
    }
    m_moonSlider->setValue(int(std::lround(moonphase * progressSteps)));
}

// Pushes m_progress into the scene and mirrors it on the slider. A background that is no scene
// view is left alone.
void EmptySectionListOverlayView::applyProgress() {
    if (auto *scene = qobject_cast<LandscapeView *>(m_backgroundView); scene && scene->isSceneView())
        scene->setProgress(m_progress);
    m_progressSlider->setValue(int(std::lround(double(m_progress) * progressSteps)));
}

// Recolours the container and labels, then swaps the landscape if backgroundViewForCurrentTheme
// offers another. A null result means the current one stays.
void EmptySectionListOverlayView::applyCurrentTheme() {
    const auto theme = m_themeManager.theme();
    QPalette palette = m_backgroundContainer->palette();
    palette.setColor(QPalette::Window, toQColor(theme->backgroundColor()));
    m_backgroundContainer->setPalette(palette);
    for (QLabel *label : {m_titleLabel, m_progressTextField, m_moonTextField, m_dateTextField})
        setTextColor(label, m_themeManager.theme()->textColor());
    setTextColor(m_explanationLabel, m_themeManager.theme()->secondaryLabelColor());

    QWidget *replacement = backgroundViewForCurrentTheme();
    if (!replacement)
        return;
    QWidget *superview = m_backgroundView->parentWidget();
    // The replacement has no parent yet, so nothing else would delete it.
    if (!superview) {
        delete replacement;
        return;
    }
    replacement->setParent(superview);
    replacement->setGeometry(m_backgroundView->geometry());
    if (QLayout *layout = superview->layout()) {
        auto *boxLayout = qobject_cast<QBoxLayout *>(layout);
        // The index has to be read before removal, after which the old view is no longer in the
        // layout. As built here it is 8, behind the text stack and seven debug controls, and
        // inserting at 8 keeps that place.
        const int index = layout->indexOf(m_backgroundView);
        layout->removeWidget(m_backgroundView);
        if (boxLayout && index >= 0)
            boxLayout->insertWidget(index, replacement, 1);
        else
            layout->addWidget(replacement);
    }
    replacement->stackUnder(m_backgroundView);
    // Qt does not show a child added to an already visible parent by itself.
    replacement->show();
    // Deletion waits for the event loop, so code still running in the old view can finish; hiding
    // it makes the change visible at once.
    m_backgroundView->deleteLater();
    m_backgroundView->hide();
    m_backgroundView = replacement;
}

// Returns a new, parentless view that the caller must adopt or delete. It offers one only when the
// theme and the current landscape are opposites; a theme of neither type, or a background that is
// neither landscape, gives null.
QWidget *EmptySectionListOverlayView::backgroundViewForCurrentTheme() {
    const auto theme = m_themeManager.theme();
    const bool darkTheme = dynamic_cast<const MacOndrixDarkTheme *>(theme.get()) != nullptr;
    const bool lightTheme = dynamic_cast<const MacOndrixLightTheme *>(theme.get()) != nullptr;
    if (darkTheme && qobject_cast<EmptySectionListOverlayBackgroundView *>(m_backgroundView))
        return new EmptySectionListOverlayDarkBackgroundView;
    if (lightTheme && qobject_cast<EmptySectionListOverlayDarkBackgroundView *>(m_backgroundView))
        return new EmptySectionListOverlayBackgroundView;
    return nullptr;
}

const QTimer *EmptySectionListOverlayView::refreshTimer() const { return m_refreshTimer; }

void EmptySectionListOverlayView::cancelRefresh() {
    if (m_refreshTimer) {
        m_refreshTimer->stop();
        // setDate may run inside this timer's own timeout and reach this point through
        // scheduleRefresh; deleting the timer directly would destroy the sender during its signal.
        m_refreshTimer->deleteLater();
        m_refreshTimer = nullptr;
    }
}

void EmptySectionListOverlayView::scheduleRefresh() {
    // Returning before cancelRefresh leaves an already pending timer running, so switching auto
    // refresh off does not stop it; cancelRefresh does.
    if (!m_autoRefresh)
        return;
    cancelRefresh();
    const platform::Date now = platform::Date::now();
    const double intoMinute = std::fmod(now.timeIntervalSinceReferenceDate(), 60.0);
    // The wait is rounded up to whole seconds, so the timer does not aim before the minute: 42.3
    // seconds in leaves 17.7 and waits 18. It ranges from 1 to 60 and is never 0. fmod keeps the
    // sign of its operand, so -15 is first turned into 45.
    const int seconds = int(std::ceil(60.0 - (intoMinute < 0 ? intoMinute + 60.0 : intoMinute)));
    m_refreshTimer = new QTimer(this);
    m_refreshTimer->setObjectName(m_refreshTimerName);
    // Each shot arms the next one through setDate, so the wait is measured afresh and rounding
    // does not add up.
    m_refreshTimer->setSingleShot(true);
    connect(m_refreshTimer, &QTimer::timeout, this, [this] {
        // Outside the window hierarchy the chain stops.
        if (parentWidget())
            setDate(platform::Date::now());
    });
    m_refreshTimer->start(seconds * 1000);
}

// Counts from today in the view's time zone, not from m_date: days -1 and hours 18 mean 18 hours
// added to the start of yesterday.
void EmptySectionListOverlayView::updateDateFromSliders(int days, int hours) {
    const orvex::Day day = orvex::Day::today(m_timeZone).addingDays(days);
    setDate(orvex::addingHours(day.start(m_timeZone), hours, std::nullopt, m_timeZone));
}

SunTimes EmptySectionListOverlayView::sunInfo(const orvex::Day &day) const {
    return SceneTimeline::sunInfo(day, m_timeZone, m_locations);
}

float EmptySectionListOverlayView::sceneProgress() const { return SceneTimeline::sceneProgress(m_date, m_timeZone, m_locations); }

// The hemisphere matters because the moon's lit side appears mirrored south of the equator.
double EmptySectionListOverlayView::moonPhaseLayerOffset() const {
    return SceneTimeline::moonPhaseLayerOffset(m_moonphase, isLocatedOnNorthernHemisphere(m_timeZone));
}

std::optional<GeographicLocation> EmptySectionListOverlayView::location(const platform::TimeZone &timeZone) const {
    return m_locations.location(timeZone);
}

bool EmptySectionListOverlayView::isLocatedOnNorthernHemisphere(const platform::TimeZone &timeZone) const {
    return m_locations.isLocatedOnNorthernHemisphere(timeZone);
}

} // namespace ondrix
