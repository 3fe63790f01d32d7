#include "OndrixWidgetKit/Model/TimelineSchedule.h"

namespace ondrix {

TimelineStep TimelineStep::at(platform::Date now, const QList<platform::Date> &entryDates,
                              TimelineReloadPolicy policy, platform::Date receivedAt) {
    TimelineStep step;
    if (!entryDates.isEmpty()) {
        step.shownEntry = 0;
        for (qsizetype index = 0; index < entryDates.size(); ++index) {
            if (entryDates.at(index) <= now)
                step.shownEntry = index;
        }
        // Every later entry is dated after now (else it would be the shown
        // one); a date that is not a number never comes.
        const qsizetype next = *step.shownEntry + 1;
        if (next < entryDates.size() && entryDates.at(next) > now) {
            step.nextChange = entryDates.at(next);
            return step;
        }
    }
    if (policy == TimelineReloadPolicy::atEnd) {
        const platform::Date earliest = receivedAt.addingTimeInterval(minimumReloadInterval);
        const bool endIsLater = !entryDates.isEmpty() && entryDates.last() > earliest;
        step.nextChange = endIsLater ? entryDates.last() : earliest;
        step.reloadsAtNextChange = true;
    }
    return step;
}

} // namespace ondrix
