#pragma once
#include "OndrixNoteTextExport.h"
#include <QString>
#include <optional>
#include <type_traits>
#include "Platform/Values/UserActivity.h"

namespace ondrix {

/// The kind of an activity the application publishes: its activity-type text.
class ONDRIX_NOTE_TEXT_EXPORT OndrixActivityType {
public:
    explicit OndrixActivityType(const QString &type) : m_type(type) {}
    [[nodiscard]] const QString &type() const { return m_type; }

    static const OndrixActivityType openOnTheOndrixOverview;
    static const OndrixActivityType openTodayOverview;
    static const OndrixActivityType searchAll;
    static const OndrixActivityType searchNotes;
    static const OndrixActivityType openProject;
    static const OndrixActivityType openNote;
    static const OndrixActivityType openOverview;
    static const OndrixActivityType createNote;

    friend bool operator==(const OndrixActivityType &, const OndrixActivityType &) = default;

private:
    QString m_type;
};

ONDRIX_NOTE_TEXT_EXPORT size_t qHash(const OndrixActivityType &type, size_t seed = 0);

/// The entries of an activity's user information.
enum class UserActivityUserInfoKey { documentIdentifier, sectionIdentifier, query };
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT QString rawValue(UserActivityUserInfoKey key);
/// Exactly the raw values, letter case included.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT std::optional<UserActivityUserInfoKey> fromRawValue(std::type_identity<UserActivityUserInfoKey>,
                                                                  const QString &rawValue);

/// `make(withType:title:)`: type and title set, eligible for search and handoff,
/// nothing else.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT platform::UserActivity makeUserActivity(const OndrixActivityType &withType, const QString &title);
/// `init(activityType:)`: only the activity type is set.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT platform::UserActivity userActivity(const OndrixActivityType &activityType);
/// The activity's type text, unchecked: another application's type equals no constant.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT OndrixActivityType ondrixActivityType(const platform::UserActivity &activity);

} // namespace ondrix
