#include "OrvexFoundation/Signals/Update.h"

#include <QString>
#include <gtest/gtest.h>
#include <optional>

TEST(UpdateTests, AppliesAsLeaveClearOrSet) {
    using U = orvex::Update<QString>;
    const struct { U update; std::optional<QString> expected; } cases[] = {
        {U::unchanged(), QString("old")},
        {U::clear(), std::nullopt},
        {U::set("new"), QString("new")},
        {U::forUpdateToOptional(QString("new")), QString("new")},
        {U::forUpdateToOptional(std::nullopt), std::nullopt},
    };
    for (const auto &testCase : cases) {
        std::optional<QString> target = QString("old");
        testCase.update.apply(target);
        EXPECT_EQ(target, testCase.expected);
    }
    EXPECT_EQ(U::forUpdateToOptional(std::nullopt).kind(), U::Kind::clear);
}
