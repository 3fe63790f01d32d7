#pragma once
#include "OndrixVdirCalendarStoreExport.h"
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <mutex>
#include <optional>
#include "Platform/CalendarStore/StoredEvent.h"
#include "Platform/CalendarStore/StoredReminder.h"

namespace platform {

/// How one calendar's files are read: whose calendar, the zone floating
/// times are read in, the user's own addresses, and the bounds that keep an
/// outside file from costing without end.
struct ONDRIX_VDIR_CALENDAR_STORE_EXPORT ICalendarReadContext {
    QString calendarIdentifier;
    /// IANA zone for floating times and all-day dates.
    QString floatingTimeZone = QStringLiteral("UTC");
    QStringList currentUserAddresses;
    /// Occurrences answered per series and query.
    int maximumOccurrences = 5000;
    /// Steps of the recurrence rule per series and query, matched or not.
    int maximumRecurrenceSteps = 100000;
};

/// One iCalendar file: every item in it (grouped by UID, a series with its
/// detached occurrences), read and changed with libical. Properties the
/// system does not model are kept as they were. Not thread-safe, and no two
/// files may be used at once on different threads: libical keeps zones in
/// globals. `ICalendarFile::lock()` serialises every use.
class ONDRIX_VDIR_CALENDAR_STORE_EXPORT ICalendarFile {
public:
    /// Largest file read, in bytes.
    static constexpr qint64 defaultMaximumSize = 4 * 1024 * 1024;

    enum class ItemKind { event, reminder };

    /// Parses `data`; null with the reason in `errorText` when it holds no
    /// event or to-do with a UID, or is not iCalendar at all.
    static std::unique_ptr<ICalendarFile> parse(const QByteArray &data, QString *errorText);
    /// A new file holding no item yet.
    static std::unique_ptr<ICalendarFile> makeEmpty();
    ~ICalendarFile();
    ICalendarFile(const ICalendarFile &) = delete;
    ICalendarFile &operator=(const ICalendarFile &) = delete;

    /// The lock every use of libical in the process takes.
    static std::recursive_mutex &lock();

    [[nodiscard]] QStringList uids() const;
    [[nodiscard]] std::optional<ItemKind> kind(const QString &uid) const;
    /// The parser met lines it could not read; such a file is never written.
    [[nodiscard]] bool hasParseErrors() const { return m_hasParseErrors; }

    /// Occurrences of the item overlapping [start, end); an event of no
    /// length counts when it starts inside.
    [[nodiscard]] QList<StoredEvent> events(const QString &uid, Date start, Date end,
                                            const ICalendarReadContext &context) const;
    /// The series' first occurrence, or a detached one by its "/RID=" text.
    [[nodiscard]] std::optional<StoredEvent> event(const QString &uid, const QString &recurrenceText,
                                                   const ICalendarReadContext &context) const;
    [[nodiscard]] std::optional<StoredReminder> reminder(const QString &uid, const ICalendarReadContext &context) const;

    /// Where an event lies, read without the rest of it: from its earliest
    /// start to its latest end (of the series' first occurrence and its
    /// detached ones), and whether it recurs. None for no event.
    struct EventSpan {
        Date start;
        Date end;
        bool recurs = false;
    };
    [[nodiscard]] std::optional<EventSpan> eventSpan(const QString &uid, const ICalendarReadContext &context) const;

    /// Writes the event into the item with its UID (a new item for a new
    /// UID); one occurrence of a series becomes a detached occurrence.
    void saveEvent(const StoredEvent &event, const ICalendarReadContext &context, Date now);
    /// Removes one occurrence (an excluded date) or, for an event that does
    /// not recur, the whole item. True when the item is gone.
    bool removeEvent(const StoredEvent &event, const ICalendarReadContext &context);
    void saveReminder(const StoredReminder &reminder, const ICalendarReadContext &context, Date now);
    void removeItem(const QString &uid);

    [[nodiscard]] bool isEmpty() const { return uids().isEmpty(); }
    [[nodiscard]] QByteArray serialized() const;

    /// "/RID=" and the original start as iCalendar text in UTC ("…Z"), or
    /// the date alone for an all-day series.
    static QString recurrenceText(Date occurrenceDate, bool isAllDay, const QString &floatingTimeZone);

private:
    struct Impl;
    ICalendarFile();
    std::unique_ptr<Impl> d;
    bool m_hasParseErrors = false;
};

} // namespace platform
