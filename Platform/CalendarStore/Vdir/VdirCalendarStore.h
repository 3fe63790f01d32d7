#pragma once
#include "OndrixVdirCalendarStoreExport.h"
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include "Platform/CalendarStore/CalendarStore.h"

namespace platform {

class CalendarAccess;
class FileEventStream;
class ICalendarFile;
class UserDefaults;

/// One folder of calendars in the vdir layout: a sub-folder per calendar or
/// reminder list, one iCalendar file per item.
struct ONDRIX_VDIR_CALENDAR_STORE_EXPORT VdirRoot {
    QString path;
    QString title;
    QString sourceIdentifier;
    StoredCalendarType type = StoredCalendarType::local;
};

struct ONDRIX_VDIR_CALENDAR_STORE_EXPORT VdirCalendarStoreConfiguration {
    QList<VdirRoot> roots;
    /// The user's own calendar addresses, to know which attendee is the user.
    QStringList currentUserAddresses;
    /// The zone floating times and all-day dates are read in; empty: the
    /// system's zone.
    QString floatingTimeZone;
    qint64 maximumFileSize = 4 * 1024 * 1024;
    int maximumOccurrences = 5000;
    int maximumRecurrenceSteps = 100000;
    std::optional<QString> defaultEventCalendarIdentifier;
    std::optional<QString> defaultReminderCalendarIdentifier;
    /// Changes made by other programs are announced once they stop for this
    /// long (or at least this often during a stream of changes).
    std::chrono::milliseconds changeLatency{300};
    std::function<Date()> now;
};

/// The calendar store over vdir folders, read and written with libical.
///
/// A calendar folder holds "displayname" and "color" (as vdirsyncer, khal
/// and todoman write them) and our own ".ondrix-calendar.json" with the
/// calendar's identifier, type and kinds of item; a folder holding a file
/// "readonly", or one we cannot write, cannot be changed. Items are named by
/// their UID: an item's file keeps its name, a new item's file is named after
/// a new UID, never after a UID read from a file. An event's identifier is
/// "<calendar>:<UID>", with "/RID=" and the original start for a detached
/// occurrence.
///
/// Files that cannot be read (too large, not iCalendar, an item without UID
/// or start) are left out with their reason in `unreadableFiles()` and never
/// written or removed; neither is a file the parser only partly understood.
/// Parsed files are kept until their size or modification time changes.
class ONDRIX_VDIR_CALENDAR_STORE_EXPORT VdirCalendarStore final : public CalendarStore {
public:
    VdirCalendarStore(VdirCalendarStoreConfiguration configuration, std::shared_ptr<CalendarAccess> access);
    ~VdirCalendarStore() override;

    /// "$XDG_DATA_HOME/ondrix/calendars".
    static QString defaultRootPath();
    /// The settings key listing other roots (paths), e.g. a khal or
    /// vdirsyncer folder.
    static QString rootsSettingsKey();
    /// The roots the settings list, else the default root.
    static QList<VdirRoot> configuredRoots(const UserDefaults &settings);

    /// Watches the roots for changes by other programs. Without it every
    /// read looks at the folders again.
    bool startWatching();
    void stopWatching();

    /// Each file left out, with the reason ("<path>: <reason>").
    [[nodiscard]] QStringList unreadableFiles() const;
    [[nodiscard]] std::shared_ptr<CalendarAccess> access() const { return m_access; }

    [[nodiscard]] CalendarAuthorizationStatus authorizationStatus(CalendarEntityType entityType) const override;
    void requestAccess(CalendarEntityType entityType, AccessCompletion completion) override;
    [[nodiscard]] QList<StoredSource> sources() const override;
    void refreshSourcesIfNecessary() override;
    [[nodiscard]] QList<StoredCalendar> calendars(CalendarEntityType entityType) const override;
    [[nodiscard]] std::optional<StoredCalendar> calendar(const QString &calendarIdentifier) const override;
    [[nodiscard]] std::optional<StoredCalendar> defaultCalendarForNewEvents() const override;
    [[nodiscard]] std::optional<StoredCalendar> defaultCalendarForNewReminders() const override;
    [[nodiscard]] QList<StoredEvent> events(const EventRangeQuery &query) const override;
    [[nodiscard]] QList<StoredReminder> reminders(const ReminderQuery &query) const override;
    [[nodiscard]] std::optional<StoredEvent> event(const QString &eventIdentifier) const override;
    [[nodiscard]] std::optional<StoredCalendarItem> calendarItem(const QString &calendarItemIdentifier) const override;
    [[nodiscard]] QList<StoredCalendarItem> calendarItems(const QString &externalIdentifier) const override;
    StoredEvent saveEvent(const StoredEvent &event, CalendarSpan span) override;
    void removeEvent(const StoredEvent &event, CalendarSpan span) override;
    StoredReminder saveReminder(const StoredReminder &reminder) override;
    void removeReminder(const StoredReminder &reminder) override;

private:
    struct State;
    std::unique_ptr<State> d;
    std::shared_ptr<CalendarAccess> m_access;
    std::unique_ptr<FileEventStream> m_watcher;
};

} // namespace platform
