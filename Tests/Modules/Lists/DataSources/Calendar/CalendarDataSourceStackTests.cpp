/*
 * Checks that two window stacks created for one library manager get separate calendar data
 * sources, and that the first one works with the fixture's own library and calendar managers.
 */
#include <gtest/gtest.h>
#include "CalendarDataSourceFixture.h"
#include "DataSources/Stack/WindowDataSourceStack.h"

using namespace calendardatasourcetests;

namespace {

class CalendarDataSourceStackTests : public CalendarDataSourceFixture {};

} // namespace

TEST_F(CalendarDataSourceStackTests, AWindowOfALibraryWithACalendarManagerHasItsOwnCalendarDataSource) {
    addEvent(QStringLiteral("Lunch"), at(0), at(hour));
    const auto first = ondrix::WindowDataSourceStack::create(manager, std::nullopt);
    const auto second = ondrix::WindowDataSourceStack::create(manager, std::nullopt);
    ASSERT_TRUE(first->calendarDataSource());
    ASSERT_TRUE(second->calendarDataSource());
    EXPECT_NE(first->calendarDataSource(), second->calendarDataSource());
    EXPECT_EQ(first->calendarDataSource()->libraryManager(), manager);
    EXPECT_EQ(first->calendarDataSource()->calendarManager(), calendars);

    // Handing the first window's data source to the fixture lets its query helper run against it.
    dataSource = first->calendarDataSource();
    EXPECT_EQ(describe(answeredFrom(today, 1).items), QStringList({"2025-01-01: Lunch"}));
}
