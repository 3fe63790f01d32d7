/*
 * Finds the single settings kind for a word by comparing its lower-cased form with fixed words:
 * "SmartOverview" gives smartOverview, while "alias" or an empty text gives nullopt, which is
 * distinct from the empty set SettingsParts::none.
 */
#include "LibraryManager/Models/SettingsParts/SettingsParts.h"

namespace ondrix {

std::optional<SettingsParts> SettingsParts::fromStringValue(const QString &stringValue) {
    const QString word = stringValue.toLower();
    if (word == QLatin1String("category"))
        return category;
    if (word == QLatin1String("categoryrelationship"))
        return categoryRelationship;
    if (word == QLatin1String("smartoverview"))
        return smartOverview;
    if (word == QLatin1String("device"))
        return device;
    if (word == QLatin1String("template"))
        return template_;
    if (word == QLatin1String("zalias"))
        return alias;
    return std::nullopt;
}

} // namespace ondrix
