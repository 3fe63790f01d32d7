/*
 * Takes a CalendarCache through several comparisons with a store, then through a property list
 * file. Calendars are turned into short sorted texts, so one list comparison covers identifier,
 * title and enabled state. The first test keeps a single cache for all its passes, and each pass
 * starts from what the one before left behind. The second saves a cache, reads it back, adds
 * malformed entries to the file by hand and reads it again.
 */
#include <gtest/gtest.h>
#include <QTemporaryDir>
#include "LibraryManager/Components/CalendarManager/CalendarCache.h"
#include "Platform/Values/PropertyList.h"

using ondrix::CalendarCache;
using ondrix::CalendarManagerCalendar;

namespace {

CalendarManagerCalendar calendarCacheCalendar(const QString &identifier, const QString &title, bool isEnabled = true) {
    CalendarManagerCalendar calendar;
    calendar.setIdentifier(identifier);
    calendar.setTitle(title);
    calendar.setIsEnabled(isEnabled);
    return calendar;
}

// Keyed by identifier: if a list named the same identifier twice, the later calendar would replace
// the earlier one.
QHash<QString, CalendarManagerCalendar> calendarCacheStore(const QList<CalendarManagerCalendar> &calendars) {
    QHash<QString, CalendarManagerCalendar> store;
    for (const CalendarManagerCalendar &calendar : calendars)
        store.insert(calendar.identifier(), calendar);
    return store;
}

// A disabled calendar A titled Work becomes "A=Work (off)". The texts are sorted because a hash
// has no fixed order, so the expected lists in the tests must be written in sorted order too.
QStringList calendarCacheTitles(QList<CalendarManagerCalendar> calendars) {
    QStringList titles;
    for (const CalendarManagerCalendar &calendar : calendars)
        titles.append(calendar.identifier() + QLatin1Char('=') + calendar.title() +
                      (calendar.isEnabled() ? QString() : QStringLiteral(" (off)")));
    titles.sort();
    return titles;
}

} // namespace

// Each pass brings the cache in line with the store and reports exactly what
// it changed; the user's choice of which calendars to follow is never
// overridden by the store, which always reports its calendars as followed.
TEST(CalendarCacheTests, passesReportTheirChangesAndKeepTheUsersChoice) {
    // Lives outside the loop on purpose: B is switched off in the second pass, and the third and
    // fourth passes expect it to be off still. Reordering the rows breaks them.
    CalendarCache cache;
    const struct {
        const char *name;
        QList<CalendarManagerCalendar> store;
        // Runs before the pass's comparison. A nullptr leaves the function empty, and the loop
        // tests for that because calling an empty std::function throws.
        std::function<void(CalendarCache &)> before;
        QStringList inserted, updated, deleted, afterwards;
    } passes[] = {
        {"first sight",
         {calendarCacheCalendar("A", "Work"), calendarCacheCalendar("B", "Home")},
         nullptr,
         {"A=Work", "B=Home"}, {}, {},
         {"A=Work", "B=Home"}},
        {"the user stops following one; the store says nothing new",
         {calendarCacheCalendar("A", "Work"), calendarCacheCalendar("B", "Home")},
         [](CalendarCache &c) { ASSERT_TRUE(c.setIsEnabled(QStringLiteral("B"), false)); },
         {}, {}, {},
         {"A=Work", "B=Home (off)"}},
        {"a renamed calendar stays unfollowed",
         {calendarCacheCalendar("A", "Work"), calendarCacheCalendar("B", "House")},
         nullptr,
         {}, {"B=House (off)"}, {},
         {"A=Work", "B=House (off)"}},
        {"one goes, one comes",
         {calendarCacheCalendar("B", "House"), calendarCacheCalendar("C", "Club")},
         nullptr,
         {"C=Club"}, {}, {"A=Work"},
         {"B=House (off)", "C=Club"}},
    };
    for (const auto &pass : passes) {
        SCOPED_TRACE(pass.name);
        if (pass.before)
            pass.before(cache);
        // In the third pass the cache holds B=Home (off) while the store sends B=House, enabled.
        // The title comes from the store and the flag from the cache, which gives the update
        // B=House (off).
        const CalendarCache::Difference difference = cache.replaceWith(calendarCacheStore(pass.store));
        EXPECT_EQ(calendarCacheTitles(difference.inserted), pass.inserted);
        EXPECT_EQ(calendarCacheTitles(difference.updated), pass.updated);
        // The store no longer knows a deleted calendar, so its title here can only come from the
        // cache's own copy.
        EXPECT_EQ(calendarCacheTitles(difference.deleted), pass.deleted);
        EXPECT_EQ(difference.isEmpty(), pass.inserted.isEmpty() && pass.updated.isEmpty() && pass.deleted.isEmpty());
        EXPECT_EQ(calendarCacheTitles(cache.calendars()), pass.afterwards);
    }
    // B has been off since the second pass and A left in the fourth, so neither call has anything
    // to change and both answer false.
    EXPECT_FALSE(cache.setIsEnabled(QStringLiteral("B"), false)) << "already in that state";
    EXPECT_FALSE(cache.setIsEnabled(QStringLiteral("A"), true)) << "no longer cached";
}

// The file is outside input: a calendar with a value of the wrong kind is
// left out, the others are read back as they were written.
TEST(CalendarCacheTests, theFileReadsBackAndSkipsOnlyMalformedCalendars) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The CachedInfo folder does not exist yet; the first read below finds its calendars only if
    // save creates it.
    const QString path = folder.filePath(QStringLiteral("CachedInfo/Calendars.plist"));
    CalendarCache cache;
    cache.insert(calendarCacheCalendar("A", "Work", false));
    cache.insert(calendarCacheCalendar("B", "Home"));
    cache.save(path);
    EXPECT_EQ(calendarCacheTitles(CalendarCache::read(path)), (QStringList{"A=Work (off)", "B=Home"}));

    // Edits the file's list directly to add entries with a number as title and with no identifier.
    // Neither may appear in the result, and neither may cost the two good calendars before them.
    QVariantList dictionaries = platform::readPropertyListFile(path).toList();
    dictionaries.append(QVariantMap{{QStringLiteral("identifier"), QStringLiteral("C")},
                                    {QStringLiteral("title"), 7}});
    dictionaries.append(QVariantMap{{QStringLiteral("title"), QStringLiteral("No identifier")}});
    platform::writePropertyListFile(path, dictionaries, platform::PropertyListFormat::xml);
    EXPECT_EQ(calendarCacheTitles(CalendarCache::read(path)), (QStringList{"A=Work (off)", "B=Home"}));
    // A file that does not exist reads as an empty cache, not as an error.
    EXPECT_TRUE(CalendarCache::read(folder.filePath(QStringLiteral("missing.plist"))).isEmpty());
}
