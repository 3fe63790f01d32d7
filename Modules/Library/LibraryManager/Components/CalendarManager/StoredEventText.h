#pragma once
#include "OndrixLibraryExport.h"
#include <QString>
#include <QStringList>
#include <optional>

class QRegularExpression;
class QUrl;

namespace platform {
struct StoredCalendar;
struct StoredEvent;
} // namespace platform

namespace ondrix {

class CalendarManagerEvent;

/// The calendar manager's value of a store event: its identifiers as below,
/// its calendar's identifier, title, dates, zone and flags. The device and
/// the embedded calendar only go into copies that notes keep.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT CalendarManagerEvent eventWithStoredEvent(const platform::StoredEvent &event,
                                                        const std::optional<QString> &deviceIdentifier = std::nullopt,
                                                        const platform::StoredCalendar *embeddedCalendar = nullptr);

/// The text of a store event's identifier that marks a missing one; the
/// comparison skips events that carry it.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QString missingEventIdentifier();

/// The event's identifier as the calendar manager keys it: the store's
/// event identifier, with "[R]" and the SHA-1 of the start date's text
/// appended for an occurrence of a recurring event, so that each occurrence
/// has its own.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QString uniqueIdentifier(const platform::StoredEvent &event);
/// The same rule over the item's UID; none when the item has none.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT std::optional<QString> externalIdentifier(const platform::StoredEvent &event);
/// The event's notes without the boilerplate of meeting invitations; none
/// without notes.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT std::optional<QString> cleanedNotes(const platform::StoredEvent &event);
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QString cleanedNotes(const QString &notes);
/// The order of store events: start, then title (localised standard
/// comparison, when both have one), then the identifier.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT bool storedEventPrecedes(const platform::StoredEvent &a, const platform::StoredEvent &b);

/// The Markdown link that stands for a link found in an event: a mail
/// message, a contact, an address to write to, or any other link.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QString markdownLinkText(const QUrl &url);

/// The link of a note written into an event's notes: "ondrix://note/" and
/// the note's identifier.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QString noteLink(const QString &sectionIdentifier);
/// Finds note links; capture 1 runs from the identifier to the last word
/// boundary of its line, so for a link that ends its line it is the
/// identifier. Made once.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT const QRegularExpression &noteLinkExpression();
/// The note identifiers that note links in the first 250 UTF-16 units of
/// the event's notes carry, in order, duplicates kept.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QStringList linkedSectionIdentifiers(const platform::StoredEvent &event);

} // namespace ondrix
