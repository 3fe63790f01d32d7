#pragma once
#include "OndrixListsExport.h"
// The caches of the calendar data source: read and written only inside
// blocks on its cache queue.
#include <QHash>
#include <QSet>
#include <QString>
#include <set>
#include "DataSources/Calendar/CalendarDataSource.h"
#include "DataSources/Calendar/CalendarItem.h"
#include "Models/CalendarManagerEvent.h"
#include "Models/CalendarManagerReminder.h"
#include "OrvexFoundation/Dates/Day.h"
#include "Platform/Dates/Date.h"

namespace ondrix {

struct ONDRIX_LISTS_EXPORT CalendarDataSource::Caches {
    // What the week fetches read.
    /// A day has an entry once something was placed on it.
    QHash<orvex::Day, QSet<CalendarItem>> fetchedItemsByDay;
    /// Weeks read and not invalidated since.
    std::set<qint64> fetchedDateIndices;
    QSet<CalendarManagerEvent> fetchedEvents;
    QSet<CalendarManagerReminder> fetchedReminders;

    // The note index.
    /// Every note handed to a matching pass since the last reset.
    QSet<QString> fetchedSectionIdentifiers;
    /// Every reminder tag recorded by a matching pass since the last reset.
    QSet<QString> fetchedTagIdentifiers;
    /// An empty set: the day was matched and holds no note; no entry: not matched yet.
    QHash<orvex::Day, QSet<QString>> sectionIdentifiersByDay;
    QHash<QString, QSet<QString>> sectionIdentifiersByEventIdentifier;
    QHash<QString, QSet<QString>> sectionIdentifiersByReminderIdentifier;
    QHash<QString, QString> sectionIdentifiersByTagIdentifier;

    /// Week → when its last event-store sync started.
    QHash<qint64, platform::Date> syncedDateIndices;
};

} // namespace ondrix
