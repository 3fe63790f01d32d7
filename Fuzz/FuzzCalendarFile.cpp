// An iCalendar file in a calendar folder, as any program left it. Reading
// either refuses it or gives items whose occurrences stay within the caps in
// any window and within the span an event that does not recur is skipped
// by; what the store would write back reads again.
#include <QByteArray>
#include <cstdint>
#include "FuzzSupport.h"
#include "Platform/CalendarStore/Vdir/ICalendarFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzsupport::quietLogs();
    if (size > 256 * 1024)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QString errorText;
    std::unique_ptr<platform::ICalendarFile> file = platform::ICalendarFile::parse(bytes, &errorText);
    if (!file) {
        if (errorText.isEmpty())
            fuzzsupport::fail("a refused file gave no reason");
        return 0;
    }
    platform::ICalendarReadContext context;
    context.calendarIdentifier = QStringLiteral("CAL");
    context.floatingTimeZone = QStringLiteral("Europe/Berlin");
    context.maximumOccurrences = 200;
    context.maximumRecurrenceSteps = 2000;
    const platform::Date windows[][2] = {
        {platform::Date::withTimeIntervalSince1970(1704067200), platform::Date::withTimeIntervalSince1970(1706745600)},
        {platform::Date::withTimeIntervalSince1970(-86400.0 * 365 * 70), platform::Date::withTimeIntervalSince1970(86400.0 * 365 * 200)},
    };
    for (const QString &uid : file->uids()) {
        const auto kind = file->kind(uid);
        if (kind == platform::ICalendarFile::ItemKind::reminder) {
            (void)file->reminder(uid, context);
            continue;
        }
        for (const auto &window : windows) {
            const QList<platform::StoredEvent> events = file->events(uid, window[0], window[1], context);
            // Detached occurrences come on top of the capped expansion.
            if (events.size() > context.maximumOccurrences + 64)
                fuzzsupport::fail("more occurrences than the cap");
            for (const platform::StoredEvent &event : events)
                if (event.endDate < event.startDate)
                    fuzzsupport::fail("an occurrence ends before it starts");
        }
        // A range query skips an event that does not recur by its span.
        if (const auto span = file->eventSpan(uid, context); span && !span->recurs) {
            for (const platform::StoredEvent &event : file->events(uid, windows[1][0], windows[1][1], context))
                if (event.startDate < span->start || event.endDate > span->end)
                    fuzzsupport::fail("an event lies outside the span range queries skip it by");
        }
        if (const auto first = file->event(uid, QString(), context); first && !file->hasParseErrors()) {
            platform::StoredEvent edited = *first;
            edited.title += QStringLiteral(" (edited)");
            file->saveEvent(edited, context, platform::Date::withTimeIntervalSince1970(1704067200));
        }
    }
    if (!file->hasParseErrors() && !platform::ICalendarFile::parse(file->serialized(), &errorText))
        fuzzsupport::fail("what would be written cannot be read again");
    return 0;
}
