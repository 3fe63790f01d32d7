/*
 * Turns calendar events and reminders into manifest rows and back, with one set of templates
 * behind both kinds. Reads build a fetch request, from a list of identifiers or from a query, and
 * rebuild each item from the dictionary its row holds under "properties". Inserting only adds rows
 * and does not look for rows an identifier already has, so a caller that replaces an item deletes
 * first and inserts second.
 */
#include "LibraryManager/Components/CalendarManager/CalendarItemManifest.h"

#include <QSet>
#include "LibraryManager/Components/CalendarManager/CalendarItemQuery.h"
#include "LibraryManager/Components/CalendarManager/CalendarManagerEventManifestEntry.h"
#include "LibraryManager/Components/CalendarManager/CalendarManagerReminderManifestEntry.h"
#include "LibraryManager/Manifest/Manifest.h"
#include "Models/CalendarManagerEvent.h"
#include "Models/CalendarManagerReminder.h"
#include "OrvexFoundation/Logging/Logger.h"

namespace ondrix {

namespace {

const QString identifierKey = QStringLiteral("identifier");
const QString propertiesKey = QStringLiteral("properties");

/// The items of the rows; a row without its item's dictionary (a damaged
/// file) is skipped. With `uniqueIdentifiers`, a second row of one
/// identifier is skipped too.
template <typename Item, typename Entry>
QList<Item> itemsOfRows(const Manifest<Entry> &manifest, const ManifestFetchRequest &request, bool uniqueIdentifiers) {
    QList<Item> result;
    QSet<QString> seen;
    for (const QVariantMap &row : manifest.propertyDictionaries(request)) {
        const QVariant properties = row.value(propertiesKey);
        // QVariant::toMap() gives an empty map for a value of another kind, so without this check
        // a damaged row would become an item with no properties. The check comes before the
        // identifier is recorded, so a later sound row of the same identifier can still answer.
        if (properties.typeId() != QMetaType::QVariantMap)
            continue;
        // Rows A, A, B give the items A and B, in the order the manifest returned them.
        if (uniqueIdentifiers) {
            const QString identifier = row.value(identifierKey).toString();
            if (seen.contains(identifier))
                continue;
            seen.insert(identifier);
        }
        result.append(Item::withPropertyDictionary(properties.toMap()));
    }
    return result;
}

ManifestFetchRequest identifierRequest(const QStringList &identifiers) {
    // No fetch limit: rows stored twice must not push a requested item out;
    // the rows are reduced to one per identifier instead.
    ManifestFetchRequest request;
    request.predicate = ManifestPredicate::oneOf(identifierKey, QVariantList(identifiers.cbegin(), identifiers.cend()));
    return request;
}

template <typename Entry, typename Item>
void insert(Manifest<Entry> &manifest, const QList<Item> &items) {
    QList<Entry> entries;
    entries.reserve(items.size());
    for (const Item &item : items) {
        // Only this item is left out; the rest of the list is still stored.
        if (!item.calendarIdentifier()) {
            ORVEX_LOG_WARNING(QStringLiteral("Not storing an item without calendar: ") + item.description());
            continue;
        }
        entries.append(Entry(item));
    }
    // When every item was left out, or the list was empty, the manifest is not touched.
    if (!entries.isEmpty())
        manifest.insert(entries);
}

template <typename Entry>
void remove(Manifest<Entry> &manifest, const QStringList &identifiers) {
    ManifestQuery query;
    query.requireOneOfTheseValues(identifiers, identifierKey);
    manifest.deleteEntries(query);
}

} // namespace

QList<CalendarManagerEvent> items(const CalendarEventManifest &manifest, const QStringList &identifiers) {
    // With nothing asked for there is no fetch at all.
    if (identifiers.isEmpty())
        return {};
    return itemsOfRows<CalendarManagerEvent>(manifest, identifierRequest(identifiers), true);
}

QList<CalendarManagerReminder> items(const CalendarReminderManifest &manifest, const QStringList &identifiers) {
    if (identifiers.isEmpty())
        return {};
    return itemsOfRows<CalendarManagerReminder>(manifest, identifierRequest(identifiers), true);
}

QList<CalendarManagerEvent> items(const CalendarEventManifest &manifest, const CalendarItemQuery &query) {
    // Rows are not reduced to one per identifier here, and damaged rows are dropped after the
    // fetch, so a query limited to 20 can give fewer than 20 items.
    return itemsOfRows<CalendarManagerEvent>(manifest, query.fetchRequest(), false);
}

QList<CalendarManagerReminder> items(const CalendarReminderManifest &manifest, const CalendarItemQuery &query) {
    return itemsOfRows<CalendarManagerReminder>(manifest, query.fetchRequest(), false);
}

void insertItems(CalendarEventManifest &manifest, const QList<CalendarManagerEvent> &events) { insert(manifest, events); }
void insertItems(CalendarReminderManifest &manifest, const QList<CalendarManagerReminder> &reminders) {
    insert(manifest, reminders);
}

void deleteItems(CalendarEventManifest &manifest, const QStringList &identifiers) { remove(manifest, identifiers); }
void deleteItems(CalendarReminderManifest &manifest, const QStringList &identifiers) { remove(manifest, identifiers); }

} // namespace ondrix
