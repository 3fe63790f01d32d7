#include "OrvexFoundation/Concurrency/Provider.h"

#include <QString>
#include <gtest/gtest.h>
#include <thread>

using orvex::Provider;

TEST(ProviderThreadTests, CopiesShareOneCellAndReadersSeeWholeValues) {
    Provider<QString> filled;
    const Provider<QString> reader = filled; // handed to a later operation
    EXPECT_FALSE(reader.value().has_value());
    EXPECT_TRUE(reader == filled);
    EXPECT_FALSE(reader == Provider<QString>());

    const QString a(1000, QLatin1Char('a'));
    const QString b(2000, QLatin1Char('b'));
    std::thread writer([&] {
        for (int index = 0; index < 2000; ++index)
            filled.setValue(index % 3 == 2 ? std::nullopt : std::optional<QString>(index % 2 ? a : b));
    });
    for (int index = 0; index < 2000; ++index) {
        const std::optional<QString> seen = reader.value();
        if (seen) {
            ASSERT_TRUE(*seen == a || *seen == b);
        }
    }
    writer.join();
    filled.setValue(QStringLiteral("record"));
    EXPECT_EQ(reader.value(), QStringLiteral("record"));
}
