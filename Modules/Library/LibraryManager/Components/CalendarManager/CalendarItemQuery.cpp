/*
 * Builds the date-range fetches run against the stored events and reminders. A query starts with
 * the standard order, gathers an optional start, end, calendar list, order and limit through the
 * factories and chainable setters, and becomes a predicate and a fetch request only when asked.
 * The default orders are shared by the whole process behind one mutex; each query copies its
 * order, and its own state has no lock.
 */
#include "LibraryManager/Components/CalendarManager/CalendarItemQuery.h"

#include <QVariantList>
#include <mutex>
#include "OrvexFoundation/Dates/DayRange.h"
#include "OrvexFoundation/PropertyDictionary/PropertyValue.h"
#include "Platform/Dates/TimeZone.h"

namespace ondrix {

namespace {

const QString startKey = QStringLiteral("startDate");
const QString endKey = QStringLiteral("endDate");

struct StandardOrders {
    std::mutex mutex;
    // Descending on a flag puts true first, so all-day items lead. The identifier comes last to
    // give items alike in everything else a fixed order.
    QList<ManifestSortDescriptor> standard{{QStringLiteral("isAllDay"), false},
                                           {startKey, true},
                                           {endKey, false},
                                           {QStringLiteral("title"), true},
                                           {QStringLiteral("identifier"), true}};
    // The start leads, so a limit keeps the items that start earliest; of two that start at 9, the
    // one ending at 12 comes before the one ending at 10.
    QList<ManifestSortDescriptor> following{{startKey, true},
                                            {endKey, false},
                                            {QStringLiteral("isAllDay"), false},
                                            {QStringLiteral("title"), true},
                                            {QStringLiteral("identifier"), true}};
    // The latest end leads, so of items ending at 9 and 11 a limit of 1 keeps the one ending at
    // 11.
    QList<ManifestSortDescriptor> preceding{{endKey, false},
                                            {startKey, false},
                                            {QStringLiteral("isAllDay"), true},
                                            {QStringLiteral("title"), false},
                                            {QStringLiteral("identifier"), false}};
};

StandardOrders &standardOrders() {
    static StandardOrders orders;
    return orders;
}

QList<ManifestSortDescriptor> read(QList<ManifestSortDescriptor> StandardOrders::*order) {
    StandardOrders &orders = standardOrders();
    std::lock_guard lock(orders.mutex);
    // The copy is made before the lock is released, so a caller never reads a list that a setter
    // is replacing.
    return orders.*order;
}

void write(QList<ManifestSortDescriptor> StandardOrders::*order, const QList<ManifestSortDescriptor> &descriptors) {
    StandardOrders &orders = standardOrders();
    std::lock_guard lock(orders.mutex);
    orders.*order = descriptors;
}

QVariant dateValue(platform::Date date) { return orvex::propertyValue(date); }

} // namespace

CalendarItemQuery::CalendarItemQuery() : m_sortDescriptors(defaultSortDescriptors()) {}

QList<ManifestSortDescriptor> CalendarItemQuery::defaultSortDescriptors() { return read(&StandardOrders::standard); }
QList<ManifestSortDescriptor> CalendarItemQuery::defaultFollowingSortDescriptors() {
    return read(&StandardOrders::following);
}
QList<ManifestSortDescriptor> CalendarItemQuery::defaultPrecedingSortDescriptors() {
    return read(&StandardOrders::preceding);
}
void CalendarItemQuery::setDefaultSortDescriptors(const QList<ManifestSortDescriptor> &descriptors) {
    write(&StandardOrders::standard, descriptors);
}
void CalendarItemQuery::setDefaultFollowingSortDescriptors(const QList<ManifestSortDescriptor> &descriptors) {
    write(&StandardOrders::following, descriptors);
}
void CalendarItemQuery::setDefaultPrecedingSortDescriptors(const QList<ManifestSortDescriptor> &descriptors) {
    write(&StandardOrders::preceding, descriptors);
}

CalendarItemQuery CalendarItemQuery::range(platform::Date start, platform::Date end,
                                           const std::optional<QList<CalendarManagerCalendar>> &calendars) {
    CalendarItemQuery query;
    query.m_start = start;
    query.m_end = end;
    query.m_calendars = calendars;
    return query;
}

CalendarItemQuery CalendarItemQuery::following(platform::Date start,
                                               const std::optional<QList<CalendarManagerCalendar>> &calendars,
                                               qsizetype limit) {
    CalendarItemQuery query;
    query.m_start = start;
    query.m_calendars = calendars;
    query.m_limit = limit;
    query.m_sortDescriptors = defaultFollowingSortDescriptors();
    return query;
}

CalendarItemQuery CalendarItemQuery::preceding(platform::Date end,
                                               const std::optional<QList<CalendarManagerCalendar>> &calendars,
                                               qsizetype limit) {
    CalendarItemQuery query;
    // Only an end is set, so items that start before it and run past it are selected too.
    query.m_end = end;
    query.m_calendars = calendars;
    query.m_limit = limit;
    query.m_sortDescriptors = defaultPrecedingSortDescriptors();
    return query;
}

CalendarItemQuery &CalendarItemQuery::startFrom(platform::Date start) {
    m_start = start;
    return *this;
}

CalendarItemQuery &CalendarItemQuery::endAt(platform::Date end) {
    m_end = end;
    return *this;
}

CalendarItemQuery &CalendarItemQuery::matchWithin(const orvex::DayRange &range) {
    // The zone is read once so that both ends are worked out in the same one. The query keeps the
    // resulting moments, so a later zone change does not move them.
    const platform::TimeZone zone = platform::TimeZone::current();
    m_start = range.startDate(zone);
    m_end = range.endDate(zone);
    return *this;
}

CalendarItemQuery &CalendarItemQuery::limitTo(qsizetype limit) {
    m_limit = limit;
    return *this;
}

CalendarItemQuery &CalendarItemQuery::limitTo(const QList<CalendarManagerCalendar> &calendars) {
    m_calendars = calendars;
    return *this;
}

// The key goes behind the order already held, so it only settles ties left by the earlier keys; to
// make it lead, call sortUsing first with an empty list.
CalendarItemQuery &CalendarItemQuery::sortBy(const QString &property, bool ascending) {
    m_sortDescriptors.append({property, ascending});
    return *this;
}

CalendarItemQuery &CalendarItemQuery::sortUsing(const QList<ManifestSortDescriptor> &descriptors) {
    m_sortDescriptors = descriptors;
    return *this;
}

CalendarItemQuery &CalendarItemQuery::arrangeBy(const std::optional<QList<ManifestSortDescriptor>> &sortedBy,
                                                std::optional<qsizetype> limitedTo) {
    if (sortedBy)
        sortUsing(*sortedBy);
    // A limit of 0 replaces an earlier limit of, say, 50, and fetchRequest() then sets none.
    if (limitedTo)
        limitTo(*limitedTo);
    return *this;
}

ManifestPredicate CalendarItemQuery::predicate() const {
    ManifestPredicate dates = ManifestPredicate::withValue(true);
    if (m_start && m_end) {
        const QVariant start = dateValue(*m_start);
        const QVariant end = dateValue(*m_end);
        // For a range from 10 to 12, an item from 11 to 13 matches the first clause, one from 9 to
        // 11 the second and one from 9 to 13 the third. Items from 9 to 10 and from 12 to 13 only
        // touch the range and match none. Dropping the third clause would lose items that start
        // before the range and end after it.
        dates = ManifestPredicate::orPredicate(
            {ManifestPredicate::andPredicate({ManifestPredicate::greaterThanOrEqualTo(startKey, start),
                                              ManifestPredicate::lessThan(startKey, end)}),
             ManifestPredicate::andPredicate({ManifestPredicate::greaterThan(endKey, start),
                                              ManifestPredicate::lessThanOrEqualTo(endKey, end)}),
             ManifestPredicate::andPredicate({ManifestPredicate::lessThan(startKey, start),
                                              ManifestPredicate::greaterThanOrEqualTo(endKey, end)})});
    } else if (m_start) {
        const QVariant start = dateValue(*m_start);
        // With a start at 10, an item from 9 to 11 matches by its end, and one that both starts
        // and ends at 10 matches only by its start.
        dates = ManifestPredicate::orPredicate(
            {ManifestPredicate::greaterThan(endKey, start), ManifestPredicate::greaterThanOrEqualTo(startKey, start)});
    } else if (m_end) {
        dates = ManifestPredicate::lessThan(startKey, dateValue(*m_end));
    }
    if (!m_calendars)
        return dates;
    // No list adds no condition, while an empty list still adds one, over no identifiers.
    // Calendars are compared by identifier alone.
    QVariantList identifiers;
    identifiers.reserve(m_calendars->size());
    for (const CalendarManagerCalendar &calendar : *m_calendars)
        identifiers.append(calendar.identifier());
    return ManifestPredicate::andPredicate({dates, ManifestPredicate::oneOf(QStringLiteral("calendarIdentifier"), identifiers)});
}

ManifestFetchRequest CalendarItemQuery::fetchRequest() const {
    ManifestFetchRequest request;
    request.predicate = predicate();
    request.sortDescriptors = m_sortDescriptors;
    // A limit of 0 means none, as the query's users expect.
    if (m_limit && *m_limit > 0)
        request.fetchLimit = m_limit;
    return request;
}

QString CalendarItemQuery::description() const {
    auto date = [](const std::optional<platform::Date> &value) { return value ? value->description() : QStringLiteral("nil"); };
    // The limit appears as it was set, so 0 shows as 0 although the fetch then has no limit.
    return QStringLiteral("CalendarItemQuery(start: ") + date(m_start) + QStringLiteral(", end: ") + date(m_end) +
           QStringLiteral(", limit: ") + (m_limit ? QString::number(*m_limit) : QStringLiteral("nil")) + QLatin1Char(')');
}

} // namespace ondrix
