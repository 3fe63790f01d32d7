#pragma once
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <memory>
#include "Platform/CalendarStore/CalendarAccess.h"
#include "Platform/CalendarStore/Vdir/VdirCalendarStore.h"
#include "Support/Platform/MemoryCalendarStore.h"

namespace calendarstoretests {

using namespace platform;

/// 2024-01-08 (a Monday) plus days, hours and minutes, in UTC.
inline Date at(int day, int hour = 0, int minute = 0) {
    return Date::withTimeIntervalSince1970(1704672000.0 + day * 86400.0 + hour * 3600.0 + minute * 60.0);
}

inline void writeFile(const QString &path, const QByteArray &data) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(data);
}

inline QByteArray readFile(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// One store under test and the ways to fill it that are not part of the
/// store's interface.
class CalendarStoreHarness {
public:
    virtual ~CalendarStoreHarness() = default;
    virtual CalendarStore &store() = 0;
    virtual CalendarAccess &access() = 0;
    virtual StoredCalendar addCalendar(const QString &title, CalendarEntityMasks kinds, bool writable = true) = 0;
    /// A daily series of `count` occurrences of `length` seconds.
    virtual StoredEvent addDailySeries(const StoredCalendar &calendar, const QString &title, Date firstStart,
                                       double length, int count) = 0;

    void grantAll() {
        access().setStatus(CalendarEntityType::event, CalendarAuthorizationStatus::authorized);
        access().setStatus(CalendarEntityType::reminder, CalendarAuthorizationStatus::authorized);
    }
};

class MemoryHarness final : public CalendarStoreHarness {
public:
    CalendarStore &store() override { return m_store; }
    CalendarAccess &access() override { return m_store.access(); }
    StoredCalendar addCalendar(const QString &title, CalendarEntityMasks kinds, bool writable = true) override {
        StoredCalendar calendar;
        calendar.title = title;
        calendar.allowedEntityTypes = kinds;
        calendar.allowsContentModifications = writable;
        calendar.source = StoredSource{QStringLiteral("local"), QStringLiteral("On My Computer")};
        return m_store.addCalendar(calendar);
    }
    StoredEvent addDailySeries(const StoredCalendar &calendar, const QString &title, Date firstStart, double length,
                               int count) override {
        StoredEvent event;
        event.calendarIdentifier = calendar.calendarIdentifier;
        event.title = title;
        event.startDate = firstStart;
        event.endDate = Date::withTimeInterval(length, firstStart);
        event.timeZone = QStringLiteral("UTC");
        QList<Date> starts;
        for (int i = 0; i < count; ++i)
            starts.append(Date::withTimeInterval(i * 86400.0, firstStart));
        return m_store.addRecurringEvent(event, starts);
    }

private:
    MemoryCalendarStore m_store;
};

class VdirHarness final : public CalendarStoreHarness {
public:
    VdirHarness() {
        VdirCalendarStoreConfiguration configuration;
        configuration.roots.append(
            VdirRoot{m_root.path(), QStringLiteral("On My Computer"), QStringLiteral("local"), StoredCalendarType::local});
        configuration.floatingTimeZone = QStringLiteral("UTC");
        configuration.currentUserAddresses = {QStringLiteral("me@example.org")};
        m_store = std::make_unique<VdirCalendarStore>(configuration, m_access);
    }
    CalendarStore &store() override { return *m_store; }
    VdirCalendarStore &vdir() { return *m_store; }
    CalendarAccess &access() override { return *m_access; }
    QString rootPath() const { return m_root.path(); }

    StoredCalendar addCalendar(const QString &title, CalendarEntityMasks kinds, bool writable = true) override {
        const QString folder = m_root.filePath(title);
        QDir().mkpath(folder);
        writeFile(folder + QStringLiteral("/displayname"), title.toUtf8());
        writeFile(folder + QStringLiteral("/color"), "#3A87AD\n");
        QByteArray kindsJson;
        if (kinds & CalendarEntityMask::event)
            kindsJson += "\"event\"";
        if (kinds & CalendarEntityMask::reminder)
            kindsJson += QByteArray(kindsJson.isEmpty() ? "" : ",") + "\"reminder\"";
        const QString identifier = QStringLiteral("CAL-%1").arg(++m_counter);
        writeFile(folder + QStringLiteral("/.ondrix-calendar.json"),
                  "{\"identifier\":\"" + identifier.toUtf8() + "\",\"entityTypes\":[" + kindsJson + "]}");
        if (!writable)
            writeFile(folder + QStringLiteral("/readonly"), "");
        m_store->refreshSourcesIfNecessary();
        StoredCalendar calendar;
        calendar.calendarIdentifier = identifier;
        calendar.title = title;
        calendar.allowedEntityTypes = kinds;
        calendar.allowsContentModifications = writable;
        return calendar;
    }

    QString folderOf(const StoredCalendar &calendar) const { return m_root.filePath(calendar.title); }

    StoredEvent addDailySeries(const StoredCalendar &calendar, const QString &title, Date firstStart, double length,
                               int count) override {
        const QString uid = QStringLiteral("series-%1").arg(++m_counter);
        const QByteArray start = QDateTime::fromSecsSinceEpoch(qint64(firstStart.timeIntervalSince1970()), QTimeZone::utc())
                                     .toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"))
                                     .toUtf8();
        writeFile(folderOf(calendar) + u'/' + uid + QStringLiteral(".ics"),
                  "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\nBEGIN:VEVENT\r\nUID:" + uid.toUtf8() +
                      "\r\nDTSTAMP:20240101T000000Z\r\nDTSTART:" + start + "\r\nDURATION:PT" +
                      QByteArray::number(qint64(length)) + "S\r\nRRULE:FREQ=DAILY;COUNT=" + QByteArray::number(count) +
                      "\r\nSUMMARY:" + title.toUtf8() + "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
        m_store->refreshSourcesIfNecessary();
        return *m_store->event(calendar.calendarIdentifier + u':' + uid);
    }

private:
    QTemporaryDir m_root;
    std::shared_ptr<CalendarAccess> m_access = std::make_shared<CalendarAccess>();
    std::unique_ptr<VdirCalendarStore> m_store;
    int m_counter = 0;
};

/// A VCALENDAR around the given components.
inline QByteArray calendarText(const QByteArray &body) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\n" + body + "END:VCALENDAR\r\n";
}

/// Tests on one writable calendar "Work" of a vdir store, for events and
/// to-dos, with its files written as another program would.
class VdirCalendarTest : public ::testing::Test {
protected:
    void SetUp() override {
        h.grantAll();
        calendar = h.addCalendar(QStringLiteral("Work"), CalendarEntityMask::event | CalendarEntityMask::reminder);
    }
    QString pathOf(const QString &name) const { return h.folderOf(calendar) + u'/' + name; }
    void put(const QString &name, const QByteArray &data) {
        writeFile(pathOf(name), data);
        h.vdir().refreshSourcesIfNecessary();
    }

    VdirHarness h;
    StoredCalendar calendar;
};

} // namespace calendarstoretests
