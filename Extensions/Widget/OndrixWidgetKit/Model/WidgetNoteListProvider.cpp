/*
 * Turns the widget's stored note lists into what the host displays. A snapshot or timeline request
 * maps the configured filter to a selection, loads the lists from file, filters and titles them,
 * and picks the current one by date. Time, zone and folder come from the environment given at
 * construction, with system defaults where it leaves them empty. A load that fails with a platform
 * error yields no lists, so the request still completes, with an empty entry or timeline.
 */
#include "OndrixWidgetKit/Model/WidgetNoteListProvider.h"

#include "OndrixWidgetKit/Model/SelectRelevantNotesFilterIntent.h"
#include "OndrixWidgetKit/Model/WidgetFiles.h"
#include "OrvexFoundation/Dates/DateFunctions.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "OrvexFoundation/Text/Localization.h"
#include "Platform/Core/Error.h"

namespace ondrix {

// The raw filter values run one ahead of the enumerators: filter 3 becomes today, whose own value
// is 2, so a plain cast would select the wrong notes.
NoteSelection noteSelection(int filterRawValue) {
    switch (filterRawValue) {
    case 2: return NoteSelection::onTheOndrix;
    case 3: return NoteSelection::today;
    case 4: return NoteSelection::shortly;
    default: return NoteSelection::allNotes;
    }
}

QString titleKey(NoteSelection selection) {
    switch (selection) {
    case NoteSelection::allNotes: return QStringLiteral("widgetextension.upcomingWidgetTitle");
    case NoteSelection::onTheOndrix: return QStringLiteral("widgetextension.upcomingAndOnTheOndrixWidgetTitle");
    case NoteSelection::today: return QStringLiteral("widgetextension.upcomingAndTodayWidgetTitle");
    case NoteSelection::shortly: return QStringLiteral("widgetextension.upcomingShortlyWidgetTitle");
    }
    return {};
}

bool selects(NoteSelection selection, const WidgetNote &note, platform::Date listDate,
             const platform::TimeZone &timeZone) {
    switch (selection) {
    case NoteSelection::allNotes: return true;
    case NoteSelection::onTheOndrix: return note.isOnTheOndrix();
    case NoteSelection::today: {
        if (!note.startDate() || !note.endDate())
            return false;
        // The range is half-open at both ends. For a list dated 10 May 15:00 the bounds are 10 May
        // 00:00 and 11 May 00:00; a note ending exactly at the first or starting exactly at the
        // second is left out.
        const platform::Date startOfDay = orvex::startOfDay(listDate, std::nullopt, timeZone);
        // Adding a calendar day and taking its start again, rather than adding 24 hours, keeps the
        // bound at the day's start when a clock change makes the day shorter or longer.
        const platform::Date startOfNextDay =
            orvex::startOfDay(orvex::addingDays(listDate, 1, std::nullopt, timeZone), std::nullopt, timeZone);
        return *note.startDate() < startOfNextDay && *note.endDate() > startOfDay;
    }
    // The start plays no part here; a note without an end is dropped, and one ending exactly at
    // the list's date is kept.
    case NoteSelection::shortly: return note.endDate() && !(*note.endDate() < listDate);
    }
    return true;
}

WidgetNoteListProvider::WidgetNoteListProvider(WidgetListSource source, WidgetProviderEnvironment environment)
    : m_source(std::move(source)), m_environment(std::move(environment)) {}

platform::Date WidgetNoteListProvider::now() const {
    return m_environment.now ? m_environment.now() : platform::Date::now();
}

platform::TimeZone WidgetNoteListProvider::timeZone() const {
    return m_environment.timeZone ? *m_environment.timeZone : platform::TimeZone::current();
}

WidgetNoteList WidgetNoteListProvider::placeholder(const TimelineProviderContext &) const {
    WidgetNoteList list(now(), m_source);
    list.setCreationDate(now());
    list.setNotes(WidgetNote::sampleNotes());
    return list;
}

void WidgetNoteListProvider::getSnapshot(const SelectRelevantNotesFilterIntent &configuration,
                                         const TimelineProviderContext &,
                                         const std::function<void(const WidgetNoteList &)> &completion) const {
    const NoteSelection selection = noteSelection(configuration.filter());
    const QList<WidgetNoteList> lists = loadNoteLists();
    const std::optional<qsizetype> current = currentListIndex(lists, now());
    // Filtering returns one list per input, so first() is valid for this single-element argument.
    WidgetNoteList entry = current ? filteredNoteLists(selection, {lists.at(*current)}).first() : [this] {
        WidgetNoteList empty(now(), m_source);
        empty.setCreationDate(now());
        return empty;
    }();
    // Redating comes after filtering because the selection compares notes with the list's own
    // date, not with the present.
    entry.setDate(now());
    completion(entry);
}

void WidgetNoteListProvider::getTimeline(const SelectRelevantNotesFilterIntent &configuration,
                                         const TimelineProviderContext &,
                                         const std::function<void(const Timeline<WidgetNoteList> &)> &completion) const {
    const QList<WidgetNoteList> filtered = filteredNoteLists(noteSelection(configuration.filter()), loadNoteLists());
    Timeline<WidgetNoteList> timeline;
    if (const std::optional<qsizetype> current = currentListIndex(filtered, now())) {
        // Filtering keeps the number and order of lists, so the index holds. With lists dated
        // 9:00, 10:00 and 11:00, a request at 10:30 gets the last two.
        timeline.entries = filtered.sliced(*current);
        timeline.policy = TimelineReloadPolicy::atEnd;
    } else {
        timeline.policy = TimelineReloadPolicy::never;
    }
    completion(timeline);
}

QList<WidgetNoteList> WidgetNoteListProvider::loadNoteLists() const {
    try {
        const std::optional<QUrl> folder = m_environment.widgetsFolder ? m_environment.widgetsFolder()
                                                                        : standardWidgetsFolder();
        if (!folder)
            throw platform::Error(QStringLiteral("WidgetFiles"), 4,
                                  QStringLiteral("There is no app-group container holding the widget files."));
        // An empty library: the main application has not written the lists
        // yet. Nothing is wrong, and the widget shows no notes.
        if (!widgetNoteListsExist(*folder, m_source)) {
            // Logged as information, and returned before the read, so a file not yet written
            // raises no error.
            orvex::Log().info([&] {
                return QStringLiteral("No widget note lists yet in ") + folder->toLocalFile();
            });
            return {};
        }
        return readWidgetNoteLists(*folder, m_source);
    } catch (const platform::Error &error) {
        orvex::Log().error([&] { return QStringLiteral("Failed to load WidgetNoteLists: ") + error.description(); });
        return {};
    }
}

QList<WidgetNoteList> WidgetNoteListProvider::filteredNoteLists(NoteSelection selection,
                                                                const QList<WidgetNoteList> &lists) const {
    const QString title = orvex::localized(titleKey(selection));
    const platform::TimeZone zone = timeZone();
    QList<WidgetNoteList> filtered;
    filtered.reserve(lists.size());
    // Each list is taken by value, so the caller's lists stay unchanged.
    for (WidgetNoteList list : lists) {
        list.setTitle(title);
        QList<WidgetNote> kept;
        for (const WidgetNote &note : list.notes()) {
            if (selects(selection, note, list.date(), zone))
                kept.append(note);
        }
        list.setNotes(kept);
        filtered.append(list);
    }
    return filtered;
}

std::optional<qsizetype> WidgetNoteListProvider::currentListIndex(const QList<WidgetNoteList> &lists,
                                                                  platform::Date now) {
    // The signed index lets the loop end at -1, which is also where an empty input starts. Among
    // lists with equal dates the last one wins.
    for (qsizetype index = lists.size() - 1; index >= 0; --index) {
        if (lists.at(index).date() <= now)
            return index;
    }
    return std::nullopt;
}

} // namespace ondrix
