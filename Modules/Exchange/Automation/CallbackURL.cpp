/*
 * Builds the URLs that report an automation's outcome to its caller. Both builders parse the given
 * text with URLComponents, change only the query and write the parts back together, so scheme,
 * path and fragment stay as they were. Success adds items after the caller's own, while failure
 * puts a single item in place of them.
 */
#include "Automation/CallbackURL.h"
#include "Automation/URLComponents.h"
#include "Platform/Dates/TimeZone.h"

namespace ondrix {

QString queryItemName(Automation::Result::Kind kind) {
    using Kind = Automation::Result::Kind;
    switch (kind) {
    case Kind::note: return QStringLiteral("note");
    case Kind::notes: return QStringLiteral("notes");
    case Kind::project: return QStringLiteral("project");
    case Kind::projects: return QStringLiteral("projects");
    case Kind::category: return QStringLiteral("category");
    case Kind::categories: return QStringLiteral("categories");
    case Kind::overview: return QStringLiteral("overview");
    case Kind::noteTitle: return QStringLiteral("note-title");
    case Kind::dayRange: return QStringLiteral("day-range");
    case Kind::noteMarkdown: return QStringLiteral("note-markdown");
    }
    return {};
}

QString appending(const QString &url, const QList<Automation::Result> &results) {
    auto components = URLComponents::withString(url);
    if (!components)
        return url;
    // The caller's own items keep their text: re-encoding them could change
    // what the caller reads back (a "+" it takes for a space, say).
    QList<URLComponents::QueryItem> items;
    for (const auto &result : results) {
        using Kind = Automation::Result::Kind;
        QString value;
        // Lists become one item joined with commas, which the encoder leaves plain: identifiers A
        // and B of kind notes give "notes=A,B".
        switch (result.kind()) {
        case Kind::notes:
        case Kind::projects:
        case Kind::categories:
            value = result.identifiers().join(u',');
            break;
        case Kind::dayRange:
            // The continue applies to the loop, not the switch, so a day range result without a
            // range adds no item, not even an empty one.
            if (!result.range())
                continue;
            value = result.range()->absoluteRangeString(orvex::DayRange::Style::mediumStyle,
                                                        platform::TimeZone::current(), false);
            break;
        default:
            value = result.text();
            break;
        }
        items.append({queryItemName(result.kind()), value});
    }
    // If no item was collected this leaves the query alone, so no stray "?" or "&" appears.
    components->appendQueryItems(items);
    return components->string();
}

QString appendingFailureReason(const QString &url, const QString &failureReason) {
    auto components = URLComponents::withString(url);
    if (!components)
        return url;
    components->setQueryItems(QList<URLComponents::QueryItem>{{QStringLiteral("reason"), failureReason}});
    return components->string();
}

} // namespace ondrix
