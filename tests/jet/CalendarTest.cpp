#include "jet/Calendar.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct CalendarCase {
    double days;
    jet::CivilTime time;
};

TEST(Calendar, ConvertsBothWaysAroundTheEpochAndAtTheEnds) {
    const CalendarCase cases[] = {
        {0.0, {1899, 12, 30, 0, 0, 0, 0}},
        {1.0, {1899, 12, 31, 0, 0, 0, 0}},
        {2.5, {1900, 1, 1, 12, 0, 0, 0}},
        {45292.75, {2024, 1, 1, 18, 0, 0, 0}},
        {-1.25, {1899, 12, 29, 6, 0, 0, 0}}, // before the epoch the time counts forward
        {-693593.0, {1, 1, 1, 0, 0, 0, 0}},
        {2958465.0, {9999, 12, 31, 0, 0, 0, 0}},
        {60.0, {1900, 2, 28, 0, 0, 0, 0}},
        {61.0, {1900, 3, 1, 0, 0, 0, 0}}, // no 29 February 1900
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.days);
        const auto t = jet::civilFromDays(c.days);
        ASSERT_TRUE(t);
        EXPECT_EQ(t->year, c.time.year);
        EXPECT_EQ(t->month, c.time.month);
        EXPECT_EQ(t->day, c.time.day);
        EXPECT_EQ(t->hour, c.time.hour);
        const auto back = jet::daysFromCivil(c.time);
        ASSERT_TRUE(back);
        EXPECT_DOUBLE_EQ(*back, c.days);
    }
}

TEST(Calendar, RefusesWhatIsNoDate) {
    EXPECT_FALSE(jet::civilFromDays(1e300));
    EXPECT_FALSE(jet::civilFromDays(std::nan("")));
    EXPECT_FALSE(jet::daysFromCivil({2023, 2, 29, 0, 0, 0, 0}));
    EXPECT_FALSE(jet::daysFromCivil({2023, 13, 1, 0, 0, 0, 0}));
    EXPECT_FALSE(jet::daysFromCivil({2023, 1, 1, 24, 0, 0, 0}));
}

} // namespace
