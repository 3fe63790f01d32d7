#pragma once
#include "OndrixLibraryExport.h"
#include <QList>
#include <QString>
#include <optional>
#include "LibraryManager/Components/CalendarManager/CalendarManagerCalendar.h"
#include "LibraryManager/Manifest/ManifestFetchRequest.h"
#include "LibraryManager/Manifest/ManifestPredicate.h"
#include "LibraryManager/Manifest/ManifestSortDescriptor.h"
#include "Platform/Dates/Date.h"

namespace orvex {
class DayRange;
}

namespace ondrix {

/// A date-range query over the event or reminder mirror. With both ends it
/// selects the items that start in [start, end), end in (start, end] or
/// span the whole range; with only a start, those that end after it or
/// start at or after it; with only an end, those that start before it.
class ONDRIX_LIBRARY_EXPORT CalendarItemQuery {
public:
    /// No range, every calendar, the default order, no limit.
    CalendarItemQuery();

    /// All-day items first, then by start, longest first, title, identifier.
    [[nodiscard]] static QList<ManifestSortDescriptor> defaultSortDescriptors();
    /// For lists that run forward from a date.
    [[nodiscard]] static QList<ManifestSortDescriptor> defaultFollowingSortDescriptors();
    /// For lists that run backward from a date, the nearest item first.
    [[nodiscard]] static QList<ManifestSortDescriptor> defaultPrecedingSortDescriptors();
    // The standard orders may be replaced while other threads make queries;
    // each setter and getter holds one lock. Queries made earlier keep theirs.
    static void setDefaultSortDescriptors(const QList<ManifestSortDescriptor> &descriptors);
    static void setDefaultFollowingSortDescriptors(const QList<ManifestSortDescriptor> &descriptors);
    static void setDefaultPrecedingSortDescriptors(const QList<ManifestSortDescriptor> &descriptors);

    /// The range query of the synchronisation and the views.
    [[nodiscard]] static CalendarItemQuery range(platform::Date start, platform::Date end,
                                                 const std::optional<QList<CalendarManagerCalendar>> &calendars);
    /// The first `limit` items from `start` on.
    [[nodiscard]] static CalendarItemQuery following(platform::Date start,
                                                     const std::optional<QList<CalendarManagerCalendar>> &calendars,
                                                     qsizetype limit);
    /// The last `limit` items before `end`, the nearest first.
    [[nodiscard]] static CalendarItemQuery preceding(platform::Date end,
                                                     const std::optional<QList<CalendarManagerCalendar>> &calendars,
                                                     qsizetype limit);

    CalendarItemQuery &startFrom(platform::Date start);
    CalendarItemQuery &endAt(platform::Date end);
    /// The range's first moment and the first moment after it, in the current zone.
    CalendarItemQuery &matchWithin(const orvex::DayRange &range);
    CalendarItemQuery &limitTo(qsizetype limit);
    CalendarItemQuery &limitTo(const QList<CalendarManagerCalendar> &calendars);
    CalendarItemQuery &sortBy(const QString &property, bool ascending);
    CalendarItemQuery &sortUsing(const QList<ManifestSortDescriptor> &descriptors);
    /// The caller's order and limit, each only where given.
    CalendarItemQuery &arrangeBy(const std::optional<QList<ManifestSortDescriptor>> &sortedBy,
                                 std::optional<qsizetype> limitedTo);

    [[nodiscard]] std::optional<platform::Date> start() const { return m_start; }
    [[nodiscard]] std::optional<platform::Date> end() const { return m_end; }
    [[nodiscard]] const std::optional<QList<CalendarManagerCalendar>> &calendars() const { return m_calendars; }
    [[nodiscard]] const QList<ManifestSortDescriptor> &sortDescriptors() const { return m_sortDescriptors; }
    [[nodiscard]] std::optional<qsizetype> limit() const { return m_limit; }

    [[nodiscard]] ManifestPredicate predicate() const;
    /// The predicate, order and limit as one manifest fetch; a limit of 0 is none.
    [[nodiscard]] ManifestFetchRequest fetchRequest() const;
    /// For logs: the start, the end and the limit.
    [[nodiscard]] QString description() const;

private:
    std::optional<platform::Date> m_start;
    std::optional<platform::Date> m_end;
    std::optional<QList<CalendarManagerCalendar>> m_calendars;
    QList<ManifestSortDescriptor> m_sortDescriptors;
    std::optional<qsizetype> m_limit;
};

} // namespace ondrix
