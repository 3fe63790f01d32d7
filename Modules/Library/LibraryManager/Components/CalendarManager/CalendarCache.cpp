/*
 * Holds the known calendars by identifier and works out what a fresh set from the calendar store
 * changes in them, while the user's enabled choice survives each merge. A replacement goes through
 * insert and update for every fresh calendar, then drops those left over, and reports all three
 * groups. Saving writes the held calendars as a binary property list; reading checks such a file
 * and returns its calendars as a list, leaving it to the caller to put them into the cache.
 */
#include "LibraryManager/Components/CalendarManager/CalendarCache.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QStringList>
#include "OrvexFoundation/Logging/Logger.h"
#include "Platform/Core/Error.h"
#include "Platform/Values/PropertyList.h"

namespace ondrix {

using Calendar = CalendarManagerCalendar;

namespace {

/// Whether every key the cache file may hold has its own kind of value.
bool calendarCacheIsWellTyped(const QVariantMap &dictionary) {
    using Key = CalendarManagerCalendarProperty;
    // Function-local statics, so the key names are built once and not for every calendar read.
    static const QStringList texts = {rawValue(Key::identifier), rawValue(Key::title), rawValue(Key::color),
                                      rawValue(Key::sourceTitle), rawValue(Key::sourceIdentifier)};
    static const QStringList flags = {rawValue(Key::isEnabled), rawValue(Key::canContainEvents),
                                      rawValue(Key::canContainReminders), rawValue(Key::allowsEventModification),
                                      rawValue(Key::allowsReminderModification)};
    // Only keys that are present are checked: a missing title or an unknown key passes, while a
    // title holding a number fails the whole calendar.
    for (auto entry = dictionary.cbegin(); entry != dictionary.cend(); ++entry) {
        const int kind = entry.value().typeId();
        if (texts.contains(entry.key()) && kind != QMetaType::QString)
            return false;
        if (flags.contains(entry.key()) && kind != QMetaType::Bool)
            return false;
        // Any of the four integer kinds will do for the type; text or a floating-point number will
        // not.
        if (entry.key() == rawValue(Key::type) && kind != QMetaType::LongLong && kind != QMetaType::Int &&
            kind != QMetaType::ULongLong && kind != QMetaType::UInt)
            return false;
    }
    // The identifier is the one required key, since the cache files calendars under it. An absent
    // key yields an invalid value, whose kind is not text, so it fails here.
    return dictionary.value(rawValue(Key::identifier)).typeId() == QMetaType::QString;
}

} // namespace

// Returns a copy: changes to it reach the cache only when it is inserted again.
std::optional<Calendar> CalendarCache::calendar(const QString &identifier) const {
    const auto found = m_calendarsByIdentifier.constFind(identifier);
    return found == m_calendarsByIdentifier.cend() ? std::nullopt : std::optional<Calendar>(*found);
}

QString CalendarCache::description() const {
    QStringList entries;
    for (auto entry = m_calendarsByIdentifier.cbegin(); entry != m_calendarsByIdentifier.cend(); ++entry)
        entries.append(entry.key() + QStringLiteral(": ") + entry.value().description());
    return QLatin1Char('[') + entries.join(QStringLiteral(", ")) + QLatin1Char(']');
}

void CalendarCache::insert(const Calendar &calendar) { m_calendarsByIdentifier.insert(calendar.identifier(), calendar); }

// Merges a fresh calendar into its cached one and returns what the cache now holds, with whether
// that changed. Both must carry the same identifier, or the result is stored as a second entry.
std::pair<Calendar, bool> CalendarCache::update(const Calendar &cached, const Calendar &fresh) {
    Calendar candidate = fresh;
    // The user's choice wins over the store.
    if (candidate.isEnabled() != cached.isEnabled())
        candidate.setIsEnabled(cached.isEnabled());
    // Compared after the choice is carried over, so a calendar the user disabled that arrives
    // enabled but otherwise equal counts as unchanged. With a new title as well, it is stored with
    // that title and still disabled.
    if (candidate == cached)
        return {cached, false};
    m_calendarsByIdentifier.insert(candidate.identifier(), candidate);
    return {candidate, true};
}

// Returns the changed calendar, or none when the identifier is unknown or the flag already has
// that value, so a result means there is something new.
std::optional<Calendar> CalendarCache::setIsEnabled(const QString &identifier, bool isEnabled) {
    const std::optional<Calendar> cached = calendar(identifier);
    if (!cached || cached->isEnabled() == isEnabled)
        return std::nullopt;
    Calendar changed = *cached;
    changed.setIsEnabled(isEnabled);
    m_calendarsByIdentifier.insert(changed.identifier(), changed);
    return changed;
}

// With A and B cached and B and C fresh, C is inserted, B is updated if it differs, and A is
// deleted.
CalendarCache::Difference CalendarCache::replaceWith(const QHash<QString, Calendar> &fresh) {
    Difference difference;
    // Starts with every cached identifier; each one met among the fresh calendars is struck out. A
    // newly inserted one was never in it, so that branch may skip the removal.
    QSet<QString> remaining(m_calendarsByIdentifier.keyBegin(), m_calendarsByIdentifier.keyEnd());
    for (const Calendar &calendar : std::as_const(fresh)) {
        const std::optional<Calendar> cached = this->calendar(calendar.identifier());
        if (!cached) {
            insert(calendar);
            difference.inserted.append(calendar);
            continue;
        }
        const auto [stored, didChange] = update(*cached, calendar);
        if (didChange)
            difference.updated.append(stored);
        remaining.remove(calendar.identifier());
    }
    // What remains has no fresh counterpart. Taking an entry removes it and yields its last cached
    // state for the report; an empty fresh set therefore empties the cache.
    for (const QString &identifier : std::as_const(remaining))
        difference.deleted.append(m_calendarsByIdentifier.take(identifier));
    return difference;
}

void CalendarCache::save(const QString &path) const {
    QVariantList dictionaries;
    dictionaries.reserve(m_calendarsByIdentifier.size());
    for (const Calendar &calendar : std::as_const(m_calendarsByIdentifier))
        dictionaries.append(calendar.propertyDictionary());
    // A write error is logged and goes no further, so the calendars in memory stay usable.
    try {
        QDir().mkpath(QFileInfo(path).absolutePath());
        platform::writePropertyListFile(path, dictionaries, platform::PropertyListFormat::binary);
    } catch (const platform::Error &error) {
        ORVEX_LOG_WARNING(QStringLiteral("Could not write the calendar cache: ") + error.description());
    }
}

// A missing or unreadable file gives an empty list without a warning.
QList<Calendar> CalendarCache::read(const QString &path) {
    if (!QFileInfo(path).isReadable())
        return {};
    // A plain property list, read strictly: nothing in it can make objects.
    // The choices in it are made again as the calendars are shown: an
    // unusable file is said once and the cache starts empty.
    const auto unusable = [&](const QString &reason) {
        ORVEX_LOG_WARNING(QStringLiteral("The calendar cache ") + path + QStringLiteral(" cannot be used (") + reason
                          + QStringLiteral("); it starts empty."));
    };
    QVariant root;
    try {
        root = platform::readPropertyListFile(path);
    } catch (const platform::Error &error) {
        unusable(error.description());
        return {};
    }
    if (root.typeId() != QMetaType::QVariantList) {
        unusable(QStringLiteral("it holds no list"));
        return {};
    }
    QList<Calendar> loaded;
    for (const QVariant &element : root.toList()) {
        // An element of the wrong kind gives up the whole file, including calendars already
        // loaded; a dictionary with bad values costs only that one calendar.
        if (element.typeId() != QMetaType::QVariantMap) {
            unusable(QStringLiteral("it holds a calendar that is no dictionary"));
            return {};
        }
        const QVariantMap dictionary = element.toMap();
        if (!calendarCacheIsWellTyped(dictionary)) {
            ORVEX_LOG_WARNING(QStringLiteral("Skipping a malformed calendar in the calendar cache"));
            continue;
        }
        loaded.append(Calendar::withPropertyDictionary(dictionary));
    }
    return loaded;
}

} // namespace ondrix
