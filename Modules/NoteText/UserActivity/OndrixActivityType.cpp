/*
 * Ties activity kinds to platform activities through their type text, and user-information keys to
 * their raw strings. makeUserActivity starts from what userActivity builds, and ondrixActivityType
 * reads the type text back.
 */
#include "UserActivity/OndrixActivityType.h"
#include <QHash>
#include "OrvexFoundation/Core/RawRepresentable.h"

namespace ondrix {

// The constant's own name becomes the end of its type text, so openNote gives a text ending in
// ".openNote"; renaming a constant changes the text its activities carry.
#define ONDRIX_ACTIVITY_TYPE(name) \
    const OndrixActivityType OndrixActivityType::name(QStringLiteral("com.tarvelo.ondrix.activity." #name));
ONDRIX_ACTIVITY_TYPE(openOnTheOndrixOverview)
ONDRIX_ACTIVITY_TYPE(openTodayOverview)
ONDRIX_ACTIVITY_TYPE(searchAll)
ONDRIX_ACTIVITY_TYPE(searchNotes)
ONDRIX_ACTIVITY_TYPE(openProject)
ONDRIX_ACTIVITY_TYPE(openNote)
ONDRIX_ACTIVITY_TYPE(openOverview)
ONDRIX_ACTIVITY_TYPE(createNote)
#undef ONDRIX_ACTIVITY_TYPE

size_t qHash(const OndrixActivityType &type, size_t seed) { return qHash(type.type(), seed); }

QString rawValue(UserActivityUserInfoKey key) {
    switch (key) {
    case UserActivityUserInfoKey::documentIdentifier: return QStringLiteral("documentIdentifier");
    case UserActivityUserInfoKey::sectionIdentifier: return QStringLiteral("sectionIdentifier");
    case UserActivityUserInfoKey::query: return QStringLiteral("query");
    }
    // Reached only by a value outside the enumeration, since the switch returns for each named
    // key.
    return {};
}

// The unnamed first parameter carries no data: it picks the overload by enumeration, which a
// return type cannot do. A new key has to join this list as well as the switch in rawValue.
std::optional<UserActivityUserInfoKey> fromRawValue(std::type_identity<UserActivityUserInfoKey>, const QString &rawValue) {
    return orvex::caseWithRawValue(rawValue, {UserActivityUserInfoKey::documentIdentifier,
                                              UserActivityUserInfoKey::sectionIdentifier, UserActivityUserInfoKey::query});
}

platform::UserActivity makeUserActivity(const OndrixActivityType &withType, const QString &title) {
    platform::UserActivity activity = userActivity(withType);
    activity.title = title;
    activity.isEligibleForSearch = true;
    activity.isEligibleForHandoff = true;
    return activity;
}

platform::UserActivity userActivity(const OndrixActivityType &activityType) {
    platform::UserActivity activity;
    activity.activityType = activityType.type();
    return activity;
}

OndrixActivityType ondrixActivityType(const platform::UserActivity &activity) {
    return OndrixActivityType(activity.activityType);
}

} // namespace ondrix
