#pragma once
#include "OndrixLibraryExport.h"
#include <QHash>
#include <QList>
#include <QString>
#include <optional>
#include <utility>
#include "LibraryManager/Components/CalendarManager/CalendarManagerCalendar.h"

namespace ondrix {

/// The calendars the manager knows, by identifier, and their file
/// ("Calendars.plist"): what the store last said of each calendar, with the
/// user's choice of which to follow, which the store never overrides. Not
/// thread-safe: the calendar manager keeps it on its calendar queue.
class ONDRIX_LIBRARY_EXPORT CalendarCache {
public:
    /// What bringing the cache in line with the store changed.
    struct Difference {
        QList<CalendarManagerCalendar> inserted;
        QList<CalendarManagerCalendar> updated;
        QList<CalendarManagerCalendar> deleted;
        [[nodiscard]] bool isEmpty() const { return inserted.isEmpty() && updated.isEmpty() && deleted.isEmpty(); }
    };

    [[nodiscard]] QList<CalendarManagerCalendar> calendars() const { return m_calendarsByIdentifier.values(); }
    [[nodiscard]] std::optional<CalendarManagerCalendar> calendar(const QString &identifier) const;
    /// For logs: each cached identifier with its calendar's description.
    [[nodiscard]] QString description() const;

    void insert(const CalendarManagerCalendar &calendar);
    /// Takes the fresh state of a cached calendar; the cached enabled state
    /// wins over the fresh one. The calendar the cache now holds and whether
    /// it changed.
    std::pair<CalendarManagerCalendar, bool> update(const CalendarManagerCalendar &cached,
                                                    const CalendarManagerCalendar &fresh);
    /// Follows or stops following a cached calendar; none when the cache
    /// has no such calendar or it is already in that state.
    std::optional<CalendarManagerCalendar> setIsEnabled(const QString &identifier, bool isEnabled);
    /// Makes the cache hold exactly the store's calendars, by identifier,
    /// keeping the user's choices.
    Difference replaceWith(const QHash<QString, CalendarManagerCalendar> &storeCalendars);

    /// Writes every calendar; a failed write is logged and leaves the cache
    /// in memory right, so the next saved change writes the file again.
    void save(const QString &path) const;
    /// The calendars of a cache file. The file is outside input: a file that
    /// cannot be read or holds no list of dictionaries gives none (said once
    /// in the log), a calendar with a value of the wrong kind is skipped.
    [[nodiscard]] static QList<CalendarManagerCalendar> read(const QString &path);

private:
    QHash<QString, CalendarManagerCalendar> m_calendarsByIdentifier;
};

} // namespace ondrix
