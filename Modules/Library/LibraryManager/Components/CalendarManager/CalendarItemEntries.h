#pragma once
// Keeping a mirror of calendar items in line with what the calendar store
// holds after a comparison or an edit: the same steps for events and
// reminders, each over its own manifest on that manifest's queue. A failure
// to write is logged and not passed on: the next comparison repairs the
// mirror, and the store, which holds the truth, has already changed.
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <utility>
#include "LibraryManager/Components/CalendarManager/CalendarItemManifest.h"
#include "LibraryManager/Components/CalendarManager/CalendarLogText.h"
#include "LibraryManager/Components/CalendarManager/CalendarManager.h"
#include "LibraryManager/Components/CalendarManager/CalendarManagerAlarm.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "Platform/Core/Error.h"
#include "Platform/Dispatch/DispatchQueue.h"

namespace ondrix {

/// The additional info events and reminders both carry: the link, the place,
/// the notes, the creation and modification dates and the alarms, each only
/// where the stored item has it.
template <typename StoredItem>
QVariantMap sharedAdditionalInfo(const StoredItem &item) {
    using Info = CalendarManager::AdditionalInfo;
    QVariantMap info;
    auto put = [&](Info key, const QVariant &value) { info.insert(CalendarManager::rawValue(key), value); };
    if (item.url)
        put(Info::url, *item.url);
    if (item.location)
        put(Info::location, *item.location);
    if (item.notes)
        put(Info::notes, *item.notes);
    if (item.creationDate)
        put(Info::creationDate, QVariant::fromValue(*item.creationDate));
    if (item.lastModifiedDate)
        put(Info::lastModifiedDate, QVariant::fromValue(*item.lastModifiedDate));
    if (!item.alarms.isEmpty()) {
        QList<CalendarManagerAlarm> alarms;
        for (const platform::StoredAlarm &alarm : item.alarms)
            alarms.append(CalendarManagerAlarm::withStoredAlarm(alarm));
        put(Info::alarms, QVariant::fromValue(alarms));
    }
    return info;
}

/// After a comparison: the rows of `removed` and of the items updated go,
/// and the inserted items and the updated ones as they are now are written.
/// `noun` names the items in the logs ("event", "reminder").
template <typename Item, typename ItemManifest>
void replaceCalendarItemEntries(platform::DispatchQueue &manifestQueue, ItemManifest &manifest, QSet<QString> removed,
                                const QList<Item> &inserted, const QList<std::pair<Item, Item>> &updated,
                                const QString &noun) {
    manifestQueue.sync([&] {
        for (const auto &pair : updated)
            removed.insert(pair.first.identifier());
        if (!removed.isEmpty()) {
            const QStringList identifiers(removed.cbegin(), removed.cend());
            try {
                deleteItems(manifest, identifiers);
            } catch (const platform::Error &error) {
                ORVEX_LOG_ERROR(QStringLiteral("Failed to delete ") + noun + QStringLiteral(" entries for identifiers ") +
                                quotedList(identifiers) + QStringLiteral(" from CalendarManager manifest due to ") +
                                error.description());
            }
        }
        QList<Item> recorded = inserted;
        for (const auto &pair : updated)
            recorded.append(pair.second);
        if (recorded.isEmpty())
            return;
        QStringList identifiers;
        for (const Item &item : std::as_const(recorded))
            identifiers.append(item.identifier());
        try {
            deleteItems(manifest, identifiers);
            insertItems(manifest, recorded);
        } catch (const platform::Error &error) {
            QStringList texts;
            for (const Item &item : std::as_const(recorded))
                texts.append(item.debugDescription());
            ORVEX_LOG_ERROR(QStringLiteral("Failed to insert ") + noun + QStringLiteral(" entries for [") +
                            texts.join(QStringLiteral(", ")) + QStringLiteral("] in CalendarManager manifest due to ") +
                            error.description());
        }
    });
}

/// After an item was saved to the store: its row holds it as saved.
template <typename Item, typename ItemManifest>
void recordCalendarItemEntry(platform::DispatchQueue &manifestQueue, ItemManifest &manifest, const Item &saved) {
    manifestQueue.sync([&] {
        try {
            deleteItems(manifest, {saved.identifier()});
            insertItems(manifest, {saved});
        } catch (const platform::Error &error) {
            ORVEX_LOG_ERROR(QStringLiteral("Failed to update entry for ") + saved.description() +
                            QStringLiteral(" from CalendarManager manifest due to ") + error.description());
        }
    });
}

/// After an item was removed from the store: its row goes. `described` is
/// the item the log names.
template <typename Item, typename ItemManifest>
void forgetCalendarItemEntry(platform::DispatchQueue &manifestQueue, ItemManifest &manifest, const Item &removed,
                             const Item &described) {
    manifestQueue.sync([&] {
        try {
            deleteItems(manifest, {removed.identifier()});
        } catch (const platform::Error &error) {
            ORVEX_LOG_ERROR(QStringLiteral("Failed to delete entry for ") + described.description() +
                            QStringLiteral(" from CalendarManager manifest due to ") + error.description());
        }
    });
}

/// What an edit tells the observers: the item inserted, or updated from
/// `previous`.
template <typename Item>
CalendarManager::ItemsChange<Item> savedItemChange(const std::optional<Item> &previous, const Item &saved,
                                                   CalendarManager::ContextPointer context) {
    CalendarManager::ItemsChange<Item> change;
    if (previous)
        change.updated.append({*previous, saved});
    else
        change.inserted.append(saved);
    change.context = std::move(context);
    return change;
}

/// What a removal tells the observers.
template <typename Item>
CalendarManager::ItemsChange<Item> removedItemChange(const Item &removed, CalendarManager::ContextPointer context) {
    CalendarManager::ItemsChange<Item> change;
    change.deleted.append(removed);
    change.context = std::move(context);
    return change;
}

} // namespace ondrix
