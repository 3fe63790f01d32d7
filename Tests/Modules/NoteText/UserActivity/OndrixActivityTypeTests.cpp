/*
 * Checks the activity type constants, the activities built from them and the keys of their user
 * info. A type goes into an activity as its string and is read back from it, so the strings and
 * the key names must match exactly. There are two ways to build an activity: a bare one with its
 * flags off, and a titled one that is open to search and handoff.
 */
#include "UserActivity/OndrixActivityType.h"
#include "Support/TestSupport.h"

using namespace ondrix;

TEST(OndrixActivityTypeTests, ConstantsNameTheirTypeAndReadBackFromAnActivity) {
    const struct { const OndrixActivityType *type; const char *text; } cases[] = {
        {&OndrixActivityType::openOnTheOndrixOverview, "com.tarvelo.ondrix.activity.openOnTheOndrixOverview"},
        {&OndrixActivityType::openTodayOverview, "com.tarvelo.ondrix.activity.openTodayOverview"},
        {&OndrixActivityType::searchAll, "com.tarvelo.ondrix.activity.searchAll"},
        {&OndrixActivityType::searchNotes, "com.tarvelo.ondrix.activity.searchNotes"},
        {&OndrixActivityType::openProject, "com.tarvelo.ondrix.activity.openProject"},
        {&OndrixActivityType::openNote, "com.tarvelo.ondrix.activity.openNote"},
        {&OndrixActivityType::openOverview, "com.tarvelo.ondrix.activity.openOverview"},
        {&OndrixActivityType::createNote, "com.tarvelo.ondrix.activity.createNote"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.type->type(), QString::fromLatin1(c.text));
        const auto readBack = ondrixActivityType(userActivity(*c.type));
        // Compares each type read back with every constant, not just its own. Equality must hold
        // exactly when both are the same constant, so two constants sharing a string would fail
        // here.
        for (const auto &other : cases)
            EXPECT_EQ(readBack == *other.type, other.type == c.type) << c.text << " vs " << other.text;
    }
    // A type string outside the constants is kept as it is and not rejected, so callers must be
    // ready for types they do not know.
    EXPECT_EQ(ondrixActivityType(platform::UserActivity{"com.other.app.view", {}, {}, {}, {}, false, false}).type(),
              "com.other.app.view");
}

TEST(OndrixActivityTypeTests, MadeActivitiesAreSearchableAndHandedOffWithNothingElseSet) {
    const auto activity = makeUserActivity(OndrixActivityType::searchAll, "Search");
    EXPECT_EQ(activity.activityType, "com.tarvelo.ondrix.activity.searchAll");
    EXPECT_EQ(activity.title, "Search");
    EXPECT_TRUE(activity.isEligibleForSearch && activity.isEligibleForHandoff);
    EXPECT_TRUE(activity.userInfo.isEmpty() && activity.requiredUserInfoKeys.isEmpty());
    EXPECT_FALSE(activity.persistentIdentifier);
    // The bare activity is the contrast: no title and neither flag, so the values above come from
    // makeUserActivity and not from the activity's defaults.
    const auto bare = userActivity(OndrixActivityType::openNote);
    EXPECT_FALSE(bare.isEligibleForSearch || bare.isEligibleForHandoff);
    EXPECT_TRUE(bare.title.isEmpty());
}

TEST(OndrixActivityTypeTests, UserInfoKeysAreExact) {
    const struct { const char *text; std::optional<UserActivityUserInfoKey> key; } cases[] = {
        {"documentIdentifier", UserActivityUserInfoKey::documentIdentifier},
        {"sectionIdentifier", UserActivityUserInfoKey::sectionIdentifier},
        {"query", UserActivityUserInfoKey::query},
        {"DocumentIdentifier", std::nullopt},
        {"", std::nullopt},
    };
    // The type_identity argument tells fromRawValue which enum to read, since a string alone
    // cannot say so. Matching respects case, and an unknown or empty string gives no key.
    for (const auto &c : cases)
        EXPECT_EQ(fromRawValue(std::type_identity<UserActivityUserInfoKey>(), QString::fromLatin1(c.text)), c.key) << c.text;
}
