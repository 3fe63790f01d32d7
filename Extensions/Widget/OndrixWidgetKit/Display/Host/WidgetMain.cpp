/*
 * Runs the widget program: it either writes one family's present look to a PNG file or opens a
 * window and runs the event loop. widgetMain settles the Qt platform before the application object
 * exists, then parses the options and applies time zone, locale and clock for the whole process,
 * and only then makes the configuration. Both ways get their entries through the requests in
 * ProviderRequests and draw them with renderEntry. A bad option value ends the program through
 * fail, before any window opens.
 */
#include "OndrixWidgetKit/Display/Host/WidgetMain.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QTextStream>
#include <cstring>
#include "OndrixWidgetKit/Display/Host/ProviderRequests.h"
#include "OndrixWidgetKit/Display/Host/WidgetHostWindow.h"
#include "OndrixWidgetKit/Display/Host/WidgetRendering.h"
#include "OndrixWidgetKit/Model/TimelineSchedule.h"
#include "OrvexFoundation/Core/RawRepresentable.h"
#include "OrvexFoundation/Dates/DateFunctions.h"
#include "Platform/Core/Locale.h"
#include "Platform/Dates/TimeZone.h"

namespace ondrix::widgetui {

namespace {

// Returns the exit code for a failure, 2, so that callers can report and leave in one statement.
int fail(const QString &message) {
    QTextStream(stderr) << message << Qt::endl;
    return 2;
}

// Looks through the raw arguments, because the platform must be chosen before QApplication is made
// and the parser runs only after it.
bool rendersOnly(int argc, char **argv) {
    for (int index = 1; index < argc; ++index) {
        if (std::strcmp(argv[index], "--render") == 0)
            return true;
    }
    return false;
}

/// The entry a widget of the family shows at this moment.
HostEntry entryShownNow(const WidgetConfiguration &configuration, const QVariantMap &parameters, WidgetFamily family,
                        bool placeholder) {
    // Asks the provider once and takes the same steps as WidgetHost, but waits for the answer on
    // the calling thread and sets no timer.
    const TimelineProviderContext context{family, displaySize(family), false};
    if (placeholder)
        return requestPlaceholder(configuration, context);
    const std::optional<TimelineAnswer> answer = requestTimeline(configuration, parameters, context);
    if (!answer)
        return requestPlaceholder(configuration, context);
    QList<platform::Date> dates;
    for (const HostEntry &entry : answer->timeline.entries)
        dates.append(entry.date);
    // The timeline has only just arrived, so the present also serves as the time of receipt.
    const TimelineStep step =
        TimelineStep::at(platform::Date::now(), dates, answer->timeline.policy, platform::Date::now());
    if (step.shownEntry)
        return answer->timeline.entries.at(*step.shownEntry);
    // Reached when no entry is due. A snapshot was requested only if the timeline has no entries;
    // if all of them are still to come, this gives the placeholder.
    return answer->snapshot.value_or(requestPlaceholder(configuration, context));
}

} // namespace

int widgetMain(WidgetConfiguration (*makeConfiguration)(), int argc, char **argv) {
    // Rendering, help and mistakes need no screen: without a chosen platform
    // they run offscreen, and only the window asks for a display.
    const bool noDisplay = qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    // A platform chosen through QT_QPA_PLATFORM is left alone. The flag is kept because the window
    // part below must not run on a platform that was set here.
    const bool offscreenByUs =
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && (rendersOnly(argc, argv) || noDisplay);
    // QApplication reads the variable when it is constructed, so it has to be set before that.
    if (offscreenByUs)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Shows the widget in a window, or renders it to an image."));
    parser.addHelpOption();
    const QCommandLineOption render(QStringLiteral("render"), QStringLiteral("Render one family: small, medium or large."),
                                    QStringLiteral("family"));
    const QCommandLineOption out(QStringLiteral("out"), QStringLiteral("The PNG file to write."), QStringLiteral("file"));
    const QCommandLineOption filter(QStringLiteral("filter"), QStringLiteral("The configuration's filter (0 to 4)."),
                                    QStringLiteral("number"), QStringLiteral("0"));
    const QCommandLineOption placeholder(QStringLiteral("placeholder"), QStringLiteral("Render the placeholder."));
    const QCommandLineOption now(QStringLiteral("now"), QStringLiteral("The present, from which the clock runs on."),
                                 QStringLiteral("date"));
    const QCommandLineOption timeZone(QStringLiteral("time-zone"), QStringLiteral("The time zone (IANA name)."),
                                      QStringLiteral("zone"));
    const QCommandLineOption locale(QStringLiteral("locale"), QStringLiteral("The locale (e.g. en_US)."),
                                    QStringLiteral("identifier"));
    const QCommandLineOption appearance(QStringLiteral("appearance"), QStringLiteral("light or dark."),
                                        QStringLiteral("appearance"), QStringLiteral("light"));
    const QCommandLineOption scale(QStringLiteral("scale"), QStringLiteral("Pixels per point of a rendered image."),
                                   QStringLiteral("scale"), QStringLiteral("2"));
    parser.addOptions({render, out, filter, placeholder, now, timeZone, locale, appearance, scale});
    // Help and unknown options end the process inside this call, so the code below sees only
    // options declared above.
    parser.process(application);

    // The time zone is applied before the date is parsed, as that may be a local time.
    if (parser.isSet(timeZone)) {
        const std::optional<platform::TimeZone> zone = platform::TimeZone::withIdentifier(parser.value(timeZone));
        if (!zone)
            return fail(QStringLiteral("Unknown time zone: ") + parser.value(timeZone));
        platform::TimeZone::setDefault(zone);
    }
    if (parser.isSet(locale))
        platform::Locale::setCurrent(platform::Locale(parser.value(locale)));
    if (parser.isSet(now)) {
        // The default format is tried first and the local one only when that fails, so a date is
        // refused only if neither fits.
        std::optional<platform::Date> start = orvex::dateWithStringValue(parser.value(now));
        if (!start)
            start = orvex::dateWithStringValue(parser.value(now), orvex::DateStringFormat::localDateTime);
        if (!start)
            return fail(QStringLiteral("Not a date: ") + parser.value(now));
        // The clock function outlives this block and may be copied; the shared pointer keeps one
        // timer for all copies. With a start of 09:00, the present is 09:01:30 after 90 seconds.
        auto elapsed = std::make_shared<QElapsedTimer>();
        elapsed->start();
        platform::Date::setNowProvider(
            [start = *start, elapsed] { return start.addingTimeInterval(double(elapsed->nsecsElapsed()) / 1.0e9); });
    }
    bool filterIsNumber = false;
    // A text that is no number also converts to 0, which is a valid filter, so the flag tells the
    // two apart.
    const QVariantMap parameters{{QStringLiteral("filter"), parser.value(filter).toInt(&filterIsNumber)}};
    if (!filterIsNumber)
        return fail(QStringLiteral("Not a filter number: ") + parser.value(filter));
    EnvironmentValues environment;
    if (parser.value(appearance) == QLatin1String("dark"))
        environment.appearance = Appearance::dark;
    else if (parser.value(appearance) != QLatin1String("light"))
        return fail(QStringLiteral("The appearance is light or dark."));

    const WidgetConfiguration configuration = makeConfiguration();

    if (parser.isSet(render)) {
        // The name must be a known family and one this widget supports; the second test reads the
        // value only once the first has passed.
        const std::optional<WidgetFamily> family = orvex::fromRawValue<WidgetFamily>(parser.value(render));
        if (!family || !configuration.supportedFamilies.contains(*family))
            return fail(QStringLiteral("Unknown or unsupported family: ") + parser.value(render));
        if (!parser.isSet(out))
            return fail(QStringLiteral("--render needs --out FILE.png"));
        bool scaleIsNumber = false;
        const double pixelsPerPoint = parser.value(scale).toDouble(&scaleIsNumber);
        // The range is tested as a negated whole so that "nan", which parses as a number, is
        // refused too: each comparison with it is false.
        if (!scaleIsNumber || !(pixelsPerPoint > 0.0 && pixelsPerPoint <= 8.0))
            return fail(QStringLiteral("The scale is a number above 0, at most 8."));
        const HostEntry entry = entryShownNow(configuration, parameters, *family, parser.isSet(placeholder));
        // The size stays in points and only the scale changes the pixels: at scale 2, a side of
        // 150 points takes 300 pixels.
        const RenderedWidget rendered =
            renderEntry(entry, *family, displaySize(*family), environment, pixelsPerPoint);
        // The format is named, so the file is a PNG whatever its extension.
        if (!rendered.image.save(parser.value(out), "PNG"))
            return fail(QStringLiteral("Could not write ") + parser.value(out));
        return 0;
    }

    // Without --render, the platform was forced only because there is no display, and an offscreen
    // window would never be seen.
    if (offscreenByUs)
        return fail(QStringLiteral("No display to show the widget on: run it under xvfb-run -a, or write an image "
                                   "with --render FAMILY --out FILE.png."));
    // No opener is given, so links go to the desktop's URL handler. The window is declared after
    // the application and so is destroyed before it; its hosts then wait for requests still
    // running.
    WidgetHostWindow window(configuration, parameters, environment);
    window.show();
    application.exec();
    return 0;
}

} // namespace ondrix::widgetui
