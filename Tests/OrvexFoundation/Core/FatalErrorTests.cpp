/*
 * Runs the failing call in a child process and checks that it dies with its message logged as an
 * error, with file and line.
 */
#include "OrvexFoundation/Core/FatalError.h"

#include <gtest/gtest.h>
#include "OrvexFoundation/Logging/Logger.h"

TEST(FatalErrorTests, LogsTheMessageWhateverTheLevelAndAborts) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            orvex::Log().setLevel(orvex::Logger::Level::error);
            orvex::fatalError(QStringLiteral("Must override layoutFragments"));
        },
        "ERROR Fatal error: Must override layoutFragments \\(FatalErrorTests.cpp:[0-9]+");
}
