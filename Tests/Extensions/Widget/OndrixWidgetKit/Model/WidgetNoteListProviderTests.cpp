/*
 * Checks the provider that turns a published file of note lists into what a widget shows: a
 * timeline, a snapshot or a placeholder. The fixture hands it a fixed clock, the Berlin time zone
 * and a scratch folder, so results don't depend on the machine's own time or files. A test
 * publishes lists into that folder, then asks for a timeline or snapshot, which loads the file,
 * filters the notes, sets the titles and picks the lists that count from now on. Failed reads show
 * up only as empty results and log lines, so a separate log file is counted as well.
 */
#include <QDir>
#include <QFile>
#include "OndrixWidgetKit/Model/SelectRelevantNotesFilterIntent.h"
#include "OndrixWidgetKit/Model/WidgetFiles.h"
#include "OndrixWidgetKit/Model/WidgetNoteListProvider.h"
#include "OrvexFoundation/Dates/DateFunctions.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "OrvexFoundation/Text/Localization.h"
#include "Platform/Core/Error.h"
#include "Support/TestSupport.h"

using namespace ondrix;
using platform::Date;

namespace {

// The identifier must be one the platform knows, as the result is dereferenced unchecked.
platform::TimeZone zone(const char *identifier) {
    return *platform::TimeZone::withIdentifier(QString::fromLatin1(identifier));
}

/// A moment given as wall-clock time in a zone: "2026-12-14 13:00".
Date local(const QString &text, const platform::TimeZone &in) {
    // The text names no zone, so it is read in the process-wide default, which is set for this one
    // call. It must be cleared again before anything can leave the function, or later code would
    // run in the wrong zone.
    platform::TimeZone::setDefault(in);
    const std::optional<Date> date = orvex::dateWithStringValue(text, orvex::DateStringFormat::localDateTime);
    platform::TimeZone::setDefault(std::nullopt);
    EXPECT_TRUE(date.has_value()) << text.toStdString();
    return date.value_or(Date());
}

// The identifier also goes into the title, so a note can be recognised by either. Without dates
// the note has no place in time, which the date filters treat as no match.
WidgetNote note(const QString &identifier, std::optional<Date> start = std::nullopt, std::optional<Date> end = std::nullopt) {
    WidgetNote made("Title " + identifier, "Sample", "Project");
    made.setSectionIdentifier(identifier);
    made.setStartDate(start);
    made.setEndDate(end);
    return made;
}

WidgetNoteList list(Date date, const QList<WidgetNote> &notes = {}) {
    WidgetNoteList made(date, WidgetListSource::upcoming());
    // The creation date is set a minute before the list's date so that a test can tell which of
    // the two was copied or replaced.
    made.setCreationDate(date.addingTimeInterval(-60));
    made.setNotes(notes);
    return made;
}

QStringList identifiers(const QList<WidgetNote> &notes) {
    QStringList result;
    for (const WidgetNote &n : notes)
        result.append(n.sectionIdentifier());
    return result;
}

/// Counts the log lines a test makes through a log file of its own.
class LogCapture {
public:
    LogCapture() { orvex::Log().setLogFilePath(m_folder.filePath("log.txt")); }
    // This runs before the folder member is destroyed, so the log has let go of the path by then.
    ~LogCapture() { orvex::Log().setLogFilePath(std::nullopt); }
    [[nodiscard]] int count(const QString &text) const {
        QFile file(m_folder.filePath("log.txt"));
        // A file that isn't there counts as no lines, which is what a test without any logging
        // expects.
        if (!file.open(QIODevice::ReadOnly))
            return 0;
        return int(QString::fromUtf8(file.readAll()).count(text));
    }

private:
    testsupport::ScratchFolder m_folder;
};

// Must match the start of the provider's message, since failures are counted by searching for it.
const QString failedToLoad = QStringLiteral("Failed to load WidgetNoteLists: ");

class WidgetNoteListProviderTests : public ::testing::Test {
protected:
    // Members are initialised in the order of declaration, and now is computed from berlin, so
    // berlin must stay above it.
    const platform::TimeZone berlin = zone("Europe/Berlin");
    Date now = local("2026-12-14 13:00", berlin);
    testsupport::ScratchFolder folder;
    int folderLookups = 0;

    [[nodiscard]] WidgetNoteListProvider provider(WidgetListSource source = WidgetListSource::upcoming()) {
        WidgetProviderEnvironment environment;
        // The clock and folder callbacks refer to this fixture, so a provider must not outlive the
        // test. The clock reads now at each call, and each folder request is counted, which lets a
        // test prove that no file was looked for.
        environment.now = [this] { return now; };
        environment.timeZone = berlin;
        environment.widgetsFolder = [this]() -> std::optional<QUrl> {
            ++folderLookups;
            return QUrl::fromLocalFile(folder.filePath("Widgets"));
        };
        return WidgetNoteListProvider(std::move(source), environment);
    }
    void publish(const QList<WidgetNoteList> &lists) {
        writeWidgetNoteLists(lists, WidgetListSource::upcoming(), QUrl::fromLocalFile(folder.filePath("Widgets")));
    }
    // Writes raw bytes to the same Upcoming.json that publish() fills, for content the encoder
    // would not produce. The folder is made first because a test may have removed it.
    void publishText(const QByteArray &text) {
        QDir().mkpath(folder.filePath("Widgets"));
        QFile file(folder.filePath("Widgets/Upcoming.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    // Relies on the completion being called exactly once and before getTimeline returns, as the
    // count is checked straight afterwards and the callback writes to local variables.
    [[nodiscard]] Timeline<WidgetNoteList> timeline(int filter = 0) {
        SelectRelevantNotesFilterIntent intent;
        intent.setFilter(filter);
        int completions = 0;
        Timeline<WidgetNoteList> result;
        provider().getTimeline(intent, {}, [&](const Timeline<WidgetNoteList> &given) {
            ++completions;
            result = given;
        });
        EXPECT_EQ(completions, 1);
        return result;
    }
    [[nodiscard]] WidgetNoteList snapshot(int filter = 0) {
        SelectRelevantNotesFilterIntent intent;
        intent.setFilter(filter);
        int completions = 0;
        std::optional<WidgetNoteList> result;
        provider().getSnapshot(intent, {}, [&](const WidgetNoteList &given) {
            ++completions;
            result = given;
        });
        EXPECT_EQ(completions, 1);
        return result.value_or(list(Date()));
    }
};

} // namespace

TEST_F(WidgetNoteListProviderTests, TimelineRunsFromTheCurrentListAndSnapshotIsItDatedNow) {
    const Date eight = local("2026-12-14 08:00", berlin);
    const Date noon = local("2026-12-14 12:00", berlin);
    const Date six = local("2026-12-14 18:00", berlin);
    WidgetNoteList noonList = list(noon, {note("N1"), note("N2")});
    noonList.setTitle(QStringLiteral("Title from the file"));
    publish({list(eight, {note("E")}), noonList, list(six, {note("S")})});

    const Timeline<WidgetNoteList> result = timeline();
    EXPECT_EQ(result.policy, TimelineReloadPolicy::atEnd);
    // At 13:00 the list dated 12:00 is the latest one not after now, so it opens the timeline. The
    // one from 08:00 is dropped and the one for 18:00 follows.
    ASSERT_EQ(result.entries.size(), 2);
    EXPECT_EQ(result.entries.at(0).date(), noon);
    EXPECT_EQ(result.entries.at(1).date(), six);
    const QString title = orvex::localized(QStringLiteral("widgetextension.upcomingWidgetTitle"));
    // The title for the chosen filter replaces the one stored in the file.
    EXPECT_EQ(result.entries.at(0).title(), title);

    const WidgetNoteList current = snapshot();
    // Only the date moves to now; the creation date still tells when the list was made.
    EXPECT_EQ(current.date(), now);
    EXPECT_EQ(current.creationDate(), noonList.creationDate());
    EXPECT_EQ(identifiers(current.notes()), (QStringList{"N1", "N2"}));
    EXPECT_EQ(current.title(), title);
}

TEST_F(WidgetNoteListProviderTests, AListDatedExactlyNowIsCurrent) {
    publish({list(now.addingTimeInterval(-3600), {note("Before")}), list(now, {note("Now")})});
    const Timeline<WidgetNoteList> result = timeline();
    ASSERT_EQ(result.entries.size(), 1);
    EXPECT_EQ(identifiers(result.entries.first().notes()), QStringList{"Now"});
}

TEST_F(WidgetNoteListProviderTests, WithoutACurrentListTheTimelineIsEmptyAndNeverReloads) {
    const struct {
        const char *name;
        QByteArray file;  // empty: no file at all
        int logLines;
    } cases[] = {
        {"every list later than now", {}, 0},
        {"an empty file", "[]", 0},
        {"no file", {}, 0},  // an empty library: told at info level, not as a failure
        {"malformed", "[{", 1},
        {"undecodable", "[{\"date\": 1}]", 1},
    };
    for (const auto &c : cases) {
        // Removes what the previous case published; otherwise the case without a file would read
        // an old one.
        QDir(folder.filePath("Widgets")).removeRecursively();
        // This case is chosen by name because its file text is empty, just like that of the case
        // with no file.
        if (QByteArray(c.name) == "every list later than now")
            publish({list(now.addingTimeInterval(60), {note("Later")})});
        else if (!c.file.isEmpty())
            publishText(c.file);
        // A new capture for each case starts the counts from zero, and it begins after publishing
        // so that only the two requests are counted.
        const LogCapture log;
        const Timeline<WidgetNoteList> result = timeline();
        EXPECT_TRUE(result.entries.isEmpty()) << c.name;
        EXPECT_EQ(result.policy, TimelineReloadPolicy::never) << c.name;
        const WidgetNoteList empty = snapshot();
        EXPECT_TRUE(empty.notes().isEmpty()) << c.name;
        EXPECT_EQ(empty.source(), WidgetListSource::upcoming()) << c.name;
        EXPECT_EQ(empty.date(), now) << c.name;
        // With no list to take over, the empty one is not given a title, not even the default one.
        EXPECT_EQ(empty.title(), std::nullopt) << c.name;
        // One line for each of the two requests.
        EXPECT_EQ(log.count(failedToLoad), 2 * c.logLines) << c.name;
        EXPECT_EQ(log.count(QStringLiteral(" ERROR ")), 2 * c.logLines) << c.name;
    }
}

TEST_F(WidgetNoteListProviderTests, UnsafeSourcesAndAMissingContainerReadNothing) {
    const LogCapture log;
    EXPECT_TRUE(provider(WidgetListSource::note("../Upcoming")).loadNoteLists().isEmpty());
    WidgetProviderEnvironment environment;
    environment.widgetsFolder = [] { return std::optional<QUrl>(); };
    EXPECT_TRUE(WidgetNoteListProvider(WidgetListSource::upcoming(), environment).loadNoteLists().isEmpty());
    // One line for the name that can't be used and one for the missing folder, so neither is
    // mistaken for a library without notes.
    EXPECT_EQ(log.count(failedToLoad), 2);
}

// Dates are judged against the list's own 10:00, not the clock's 13:00. Filter 3 keeps notes whose
// span overlaps that day: Overnight ends at 00:30 and stays, while EndsAtMidnight only touches the
// day's start and StartsTomorrow only its end. Filter 4 keeps EndsAtListDate, ending at 10:00
// exactly, but not EndedBefore, which ends a second earlier. StartOnly has no end and matches
// neither.
TEST_F(WidgetNoteListProviderTests, FiltersSelectNotesAndTitleEveryList) {
    WidgetNote onList = note("OnList");
    onList.setIsOnTheOndrix(true);
    const Date listDate = local("2026-12-14 10:00", berlin);
    const WidgetNote overnight = note("Overnight", local("2026-12-13 23:30", berlin), local("2026-12-14 00:30", berlin));
    const WidgetNote endsAtMidnight = note("EndsAtMidnight", local("2026-12-13 22:00", berlin), local("2026-12-14 00:00", berlin));
    const WidgetNote startOnly = note("StartOnly", listDate);
    const WidgetNote startsTomorrow = note("StartsTomorrow", local("2026-12-15 00:00", berlin), local("2026-12-15 01:00", berlin));
    const WidgetNote lateToday = note("LateToday", local("2026-12-14 23:59", berlin), local("2026-12-15 09:00", berlin));
    const WidgetNote endsAtListDate = note("EndsAtListDate", local("2026-12-14 09:00", berlin), listDate);
    const WidgetNote endedBefore = note("EndedBefore", local("2026-12-14 08:00", berlin), listDate.addingTimeInterval(-1));
    const QList<WidgetNote> all{onList, overnight, endsAtMidnight, startOnly, startsTomorrow, lateToday, endsAtListDate, endedBefore};
    publish({list(listDate, all), list(local("2026-12-14 11:00", berlin))});

    const struct {
        int filter;
        const char *titleKey;
        QStringList kept;
    } cases[] = {
        {0, "widgetextension.upcomingWidgetTitle", identifiers(all)},
        {1, "widgetextension.upcomingWidgetTitle", identifiers(all)},
        {2, "widgetextension.upcomingAndOnTheOndrixWidgetTitle", {"OnList"}},
        {3, "widgetextension.upcomingAndTodayWidgetTitle", {"Overnight", "LateToday", "EndsAtListDate", "EndedBefore"}},
        {4, "widgetextension.upcomingShortlyWidgetTitle", {"StartsTomorrow", "LateToday", "EndsAtListDate"}},
        {5, "widgetextension.upcomingWidgetTitle", identifiers(all)},
        {-1, "widgetextension.upcomingWidgetTitle", identifiers(all)},
    };
    for (const auto &c : cases) {
        const QList<WidgetNoteList> filtered =
            provider().filteredNoteLists(noteSelection(c.filter), provider().loadNoteLists());
        ASSERT_EQ(filtered.size(), 2) << c.filter;  // a list left without notes stays
        EXPECT_EQ(identifiers(filtered.first().notes()), c.kept) << c.filter;
        EXPECT_TRUE(filtered.at(1).notes().isEmpty());
        for (const WidgetNoteList &each : filtered)
            EXPECT_EQ(each.title(), orvex::localized(QString::fromLatin1(c.titleKey))) << c.filter;
    }
}

TEST_F(WidgetNoteListProviderTests, TodayStartsWhereTheDayReallyBegins) {
    // On 2018-11-04 São Paulo moved its clocks from 00:00 to 01:00: the day began at 01:00 (-02:00).
    const platform::TimeZone saoPaulo = zone("America/Sao_Paulo");
    const Date listDate = local("2018-11-04 12:00", saoPaulo);
    // The offset is part of the text, so this needs no default zone. It equals 03:00 UTC; taking
    // midnight at the same offset would give 02:00 UTC and wrongly let in JustBefore, which ends
    // at 02:59:59 UTC.
    const Date dayStart = *orvex::dateWithStringValue("2018-11-04T01:00:00-02:00");
    const WidgetNote endsJustBefore = note("JustBefore", dayStart.addingTimeInterval(-3600), dayStart.addingTimeInterval(-1));
    const WidgetNote endsAtStart = note("AtStart", dayStart.addingTimeInterval(-3600), dayStart);
    const WidgetNote endsJustAfter = note("JustAfter", dayStart.addingTimeInterval(-3600), dayStart.addingTimeInterval(1));
    // The start of the day is an open edge: a note ending exactly there is out, and one ending a
    // second later is in.
    for (const auto &c : {std::pair{endsJustBefore, false}, std::pair{endsAtStart, false}, std::pair{endsJustAfter, true}})
        EXPECT_EQ(selects(NoteSelection::today, c.first, listDate, saoPaulo), c.second) << c.first.sectionIdentifier().toStdString();
}

TEST_F(WidgetNoteListProviderTests, ThePlaceholderShowsTheSamplesAndReadsNoFile) {
    publish({list(now, {note("FromTheFile")})});
    folderLookups = 0;
    const WidgetNoteList placeholder = provider().placeholder({});
    EXPECT_EQ(folderLookups, 0);
    EXPECT_EQ(placeholder.notes(), WidgetNote::sampleNotes());
    EXPECT_EQ(placeholder.date(), now);
    EXPECT_EQ(placeholder.source(), WidgetListSource::upcoming());
    EXPECT_EQ(placeholder.accentColor(), std::nullopt);
    EXPECT_EQ(placeholder.title(), std::nullopt);
}

TEST_F(WidgetNoteListProviderTests, EveryRequestReadsTheFileAfresh) {
    publish({list(now, {note("First")})});
    EXPECT_EQ(identifiers(snapshot().notes()), QStringList{"First"});
    publish({list(now, {note("Second")})});
    EXPECT_EQ(identifiers(snapshot().notes()), QStringList{"Second"});
}

TEST_F(WidgetNoteListProviderTests, WritersRefuseUnsafeSources) {
    EXPECT_THROW(writeWidgetNoteLists({}, WidgetListSource::note("../x"), QUrl::fromLocalFile(folder.filePath("Widgets"))),
                 platform::Error);
    EXPECT_FALSE(QFile::exists(folder.filePath("x")));
    // Nothing in this test creates the Widgets folder, so the writer has to. An empty set of lists
    // still produces a file.
    writeWidgetNoteLists({}, WidgetListSource::project("P 2"), QUrl::fromLocalFile(folder.filePath("Widgets")));
    EXPECT_TRUE(QFile::exists(folder.filePath("Widgets/Project_P 2.json")));
}
