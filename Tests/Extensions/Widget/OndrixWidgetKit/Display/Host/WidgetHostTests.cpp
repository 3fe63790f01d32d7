/*
 * Drives the widget host with a fake provider and a settable clock, then the real widget in a
 * window with notes from a scratch folder. A reload asks the provider for a timeline off the main
 * thread, and the host shows the entry due at the present time. Tests move the clock by hand and
 * call update(), then wait in the event loop for timelineCount() to rise before looking at the
 * result. The clock has to be set before a host is created, since the due entry depends on it.
 */
#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <thread>
#include "OndrixWidgetKit/Display/Host/ProviderRequests.h"
#include "OndrixWidgetKit/Display/Host/WidgetHost.h"
#include "OndrixWidgetKit/Display/Host/WidgetHostWindow.h"
#include "OndrixWidgetKit/Display/UpcomingNotesWidget.h"
#include "OndrixWidgetKit/Model/WidgetFiles.h"
#include "OrvexFoundation/Text/Localization.h"
#include "Support/TestSupport.h"

using namespace ondrix;
using namespace ondrix::widgetui;
using platform::Date;

namespace {

// Hours are counted from one fixed base, so only differences matter: hour(18) is 5 * 3600 = 18000
// seconds after hour(13).
Date hour(double h) { return Date::withTimeIntervalSinceReferenceDate(800000000.0 + h * 3600.0); }

/// A widget whose provider answers with a fixed timeline and counts the
/// requests and the threads they came on.
struct FakeWidget {
    // Shared with the timeline closure, so a test can read what a request on another thread
    // recorded, and the counter lives as long as either side holds it. Atomic because the two
    // threads touch it without a lock.
    std::shared_ptr<std::atomic<int>> requests = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<bool>> onMainThread = std::make_shared<std::atomic<bool>>(false);
    QList<Date> dates;
    TimelineReloadPolicy policy = TimelineReloadPolicy::atEnd;
    // How often one request calls its completion: 0 plays a provider that stays silent, 2 one that
    // answers twice.
    int completions = 1;

    [[nodiscard]] WidgetConfiguration configuration() const {
        WidgetConfiguration configuration;
        configuration.kind = "test";
        configuration.supportedFamilies = {WidgetFamily::systemSmall};
        // The role stored in the view is the mark that shownRole() reads back to tell which entry
        // is on show.
        const auto entry = [](Date date, const QString &role) {
            return HostEntry{date, {}, [role](const EnvironmentValues &) { return View().role(role); }};
        };
        configuration.placeholder = [entry](const TimelineProviderContext &) { return entry(Date(), "placeholder"); };
        configuration.snapshot = [entry](const QVariantMap &, const TimelineProviderContext &,
                                         const std::function<void(const HostEntry &)> &completion) {
            completion(entry(Date(), "snapshot"));
        };
        // Members are copied to locals first, because [=] would otherwise capture `this` and leave
        // the closure dangling once the fake is gone. Changes to the fake after configuration()
        // therefore have no effect on it, apart from the shared counters.
        const auto counter = requests;
        const auto mainThread = onMainThread;
        const QList<Date> entryDates = dates;
        const TimelineReloadPolicy reloadPolicy = policy;
        const int times = completions;
        configuration.timeline = [=](const QVariantMap &, const TimelineProviderContext &,
                                     const std::function<void(const HostTimeline &)> &completion) {
            ++*counter;
            // Goes to true and is not reset, so one request on the main thread is enough to fail
            // the check.
            if (QThread::currentThread() == qApp->thread())
                *mainThread = true;
            HostTimeline timeline;
            timeline.policy = reloadPolicy;
            for (qsizetype index = 0; index < entryDates.size(); ++index)
                timeline.entries.append(entry(entryDates.at(index), QStringLiteral("entry%1").arg(index)));
            for (int time = 0; time < times; ++time)
                completion(timeline);
        };
        return configuration;
    }
};

// Builds the current entry's view with default environment values and reads its root role, so no
// window is needed.
QString shownRole(const WidgetHost &host) {
    return host.currentEntry().content(EnvironmentValues()).node().role;
}

/// Sets the present for the test and restores the real clock.
class Clock {
public:
    explicit Clock(Date start) : m_now(std::make_shared<std::atomic<double>>(start.timeIntervalSinceReferenceDate())) {
        // The provider holds its own reference to the time, so a call from a provider thread
        // doesn't depend on this object's address.
        Date::setNowProvider([now = m_now] { return Date::withTimeIntervalSinceReferenceDate(now->load()); });
    }
    ~Clock() { Date::setNowProvider({}); }
    void set(Date date) { m_now->store(date.timeIntervalSinceReferenceDate()); }

private:
    std::shared_ptr<std::atomic<double>> m_now;
};

} // namespace

TEST(WidgetHostTests, ShowsThePlaceholderThenTheEntryDueAndReloadsAtTheEnd) {
    // At 13 the entry of hour 12 is due and that of hour 18 is not, hence "entry0" after the first
    // answer.
    Clock clock(hour(13));
    FakeWidget fake;
    fake.dates = {hour(12), hour(18)};
    WidgetHost host(fake.configuration(), WidgetFamily::systemSmall, {});
    EXPECT_EQ(shownRole(host), QStringLiteral("placeholder"));
    host.reload();
    // The request is answered from another thread, so the count is polled while the event loop
    // runs instead of being compared at once.
    QTRY_COMPARE(host.timelineCount(), 1);
    EXPECT_FALSE(*fake.onMainThread);
    EXPECT_EQ(shownRole(host), QStringLiteral("entry0"));

    clock.set(hour(18));
    host.update();
    EXPECT_EQ(shownRole(host), QStringLiteral("entry1"));
    QTRY_COMPARE(host.timelineCount(), 2);  // the last entry came due: a new timeline is asked for
    EXPECT_EQ(*fake.requests, 2);

    // The same timeline again: its end has passed, so the next request waits its turn.
    host.update();
    EXPECT_EQ(*fake.requests, 2);
    // The second request was made at hour 18, so one second past the minimum interval is the first
    // moment checked at which a third may go out.
    clock.set(hour(18).addingTimeInterval(TimelineStep::minimumReloadInterval + 1));
    host.update();
    QTRY_COMPARE(host.timelineCount(), 3);
}

TEST(WidgetHostTests, ANeverPolicyWaitsForAnOutsideReload) {
    Clock clock(hour(13));
    FakeWidget fake;
    fake.policy = TimelineReloadPolicy::never;
    WidgetHost host(fake.configuration(), WidgetFamily::systemSmall, {});
    host.reload();
    QTRY_COMPARE(host.timelineCount(), 1);
    EXPECT_EQ(shownRole(host), QStringLiteral("snapshot"));  // no entries: the snapshot stands in
    // That is 987 hours later, far beyond any minimum interval, yet the request count has to stay
    // at 1.
    clock.set(hour(1000));
    host.update();
    EXPECT_EQ(*fake.requests, 1);
}

TEST(WidgetHostTests, AProviderMustCompleteExactlyOnce) {
    const TimelineProviderContext context{WidgetFamily::systemSmall, displaySize(WidgetFamily::systemSmall), false};
    FakeWidget twice;
    twice.dates = {hour(1)};
    twice.completions = 2;
    // Calls the request function directly, without a host. The second completion must not add to
    // the answer, so one entry remains; with no completion at all the result is empty.
    const std::optional<TimelineAnswer> first = requestTimeline(twice.configuration(), {}, context);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->timeline.entries.size(), 1);
    FakeWidget silent;
    silent.completions = 0;
    EXPECT_FALSE(requestTimeline(silent.configuration(), {}, context).has_value());
}

TEST(WidgetHostTests, TheWidgetOffersItsFamiliesAndNames) {
    const WidgetConfiguration configuration = UpcomingNotesWidget().body();
    EXPECT_EQ(configuration.kind, QStringLiteral("com.tarvelo.ondrix.widget.upcoming"));
    EXPECT_EQ(configuration.supportedFamilies,
              (QList<WidgetFamily>{WidgetFamily::systemSmall, WidgetFamily::systemMedium, WidgetFamily::systemLarge}));
    EXPECT_EQ(configuration.displayName, orvex::localized("widgetextension.upcomingNotesWidgetDisplayName"));
    // The comparison above would also hold if the lookup gave back the key itself, so this one
    // makes sure a real text was found.
    EXPECT_NE(configuration.displayName, QStringLiteral("widgetextension.upcomingNotesWidgetDisplayName"));
    EXPECT_NE(configuration.description, QStringLiteral("widgetextension.upcomingNotesWidgetDescription"));
    EXPECT_EQ(UpcomingNotesWidget().source(), WidgetListSource::upcoming());
}

TEST(WidgetHostTests, TheWindowShowsEveryFamilyAndOpensTheClickedNote) {
    testsupport::ScratchFolder folder;
    Clock clock(hour(13));
    QList<WidgetNote> notes;
    for (const QString &identifier : {QStringLiteral("FIRST"), QStringLiteral("SECOND")}) {
        WidgetNote note("Note " + identifier, "", "Project");
        note.setSectionIdentifier(identifier);
        notes.append(note);
    }
    WidgetNoteList list(hour(12), WidgetListSource::upcoming());
    list.setNotes(notes);
    const QUrl widgets = QUrl::fromLocalFile(folder.filePath("Widgets"));
    writeWidgetNoteLists({list}, WidgetListSource::upcoming(), widgets);
    WidgetProviderEnvironment environment;
    // Points the real provider at the scratch folder, so it reads the list written above.
    environment.widgetsFolder = [widgets] { return std::optional<QUrl>(widgets); };

    QList<QUrl> opened;
    WidgetHostWindow window(UpcomingNotesWidget().body(environment), {}, EnvironmentValues(),
                            [&](const QUrl &url) {
                                // Records the link and reports it as handled, so nothing outside
                                // the test is opened.
                                opened.append(url);
                                return true;
                            });
    window.show();
    ASSERT_EQ(window.surfaces().size(), 3);
    // The clicks below need the notes on show, so every host must have its first timeline before
    // them.
    for (WidgetHost *host : window.hosts())
        QTRY_COMPARE(host->timelineCount(), 1);

    WidgetSurface *small = window.surfaces().at(0);
    QTest::mouseClick(small, Qt::LeftButton, {}, QPoint(85, 85));
    WidgetSurface *medium = window.surfaces().at(1);
    // Row positions come from the rendered tree rather than fixed numbers, so the click follows
    // the layout. The small surface is clicked at a fixed point and opens the first note; the
    // second row here opens the other, which gives the order expected below.
    const QList<LinkArea> rows = linkAreas(medium->rendered().tree);
    ASSERT_EQ(rows.size(), 2);
    QTest::mouseClick(medium, Qt::LeftButton, {}, rows.at(1).frame.center().toPoint());
    EXPECT_EQ(opened, (QList<QUrl>{QUrl("ondrix://note/FIRST"), QUrl("ondrix://note/SECOND")}));
}
